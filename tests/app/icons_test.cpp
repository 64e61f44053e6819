#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QSet>

#include "app/app_icons.h"
#include "resources/resource_ids.h"

namespace kalvestrin {
namespace {

struct IconCase {
  int id;
  int side;
};
void PrintTo(const IconCase& c, std::ostream* os) { *os << "icon " << c.id; }

class IconTest : public testing::TestWithParam<IconCase> {};

TEST_P(IconTest, IsASixteenColorSquareOfItsSize) {
  const QImage image = LoadIconResource(GetParam().id).toImage();
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.size(), QSize(GetParam().side, GetParam().side));
  QSet<QRgb> colors;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) colors.insert(image.pixel(x, y));
  }
  EXPECT_LE(colors.size(), 16);
  EXPECT_GE(colors.size(), 3);  // a picture, not a blank
  // The display's bar blue is in it.
  EXPECT_TRUE(colors.contains(qRgb(0, 91, 242)));
}

INSTANTIATE_TEST_SUITE_P(Icons, IconTest,
                         testing::Values(IconCase{kIdiKalvestrin, 32}, IconCase{kIdiSmall, 16}));

TEST(IconResourceTest, UnknownNumberGivesNoIcon) {
  EXPECT_TRUE(LoadIconResource(0).isNull());
  EXPECT_TRUE(LoadIconResource(109).isNull());
}

}  // namespace
}  // namespace kalvestrin
