/*
 * Checks the conversion of dialog units to pixels with fixed base units, and then that the dialog
 * font yields base units in a believable range. Horizontal values are multiplied by the base x and
 * divided by 4, vertical ones by the base y and divided by 8.
 */
#include "app/dialog_units.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontInfo>

namespace kalvestrin {
namespace {

struct UnitsCase {
  DialogBaseUnits base;
  int x, y, width, height;
  QRect pixels;
};
void PrintTo(const UnitsCase& c, std::ostream* os) {
  *os << "base " << c.base.x << "x" << c.base.y << " (" << c.x << "," << c.y << ") " << c.width
      << "x" << c.height;
}

class DialogUnitsTest : public testing::TestWithParam<UnitsCase> {};

TEST_P(DialogUnitsTest, ConvertsWithRounding) {
  const UnitsCase& c = GetParam();
  EXPECT_EQ(DialogUnitsToPixels(c.base, c.x, c.y, c.width, c.height), c.pixels);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DialogUnitsTest,
    testing::Values(
        // About at base units 6 x 13: 182 x 104 units are 273 x 169 pixels.
        UnitsCase{{6, 13}, 22, 17, 182, 104, QRect(33, 28, 273, 169)},
        // 35 * 5 / 4 = 43.75 rounds up; 11 * 13 / 8 = 17.875 rounds up; 10 * 5 / 4 = 12.5 too.
        UnitsCase{{5, 13}, 10, 0, 35, 11, QRect(13, 0, 44, 18)},
        UnitsCase{{5, 13}, -10, -4, 0, 0, QRect(-13, -7, 0, 0)},
        UnitsCase{{0, 0}, 50, 50, 50, 50, QRect(0, 0, 0, 0)}));

TEST(DialogBaseUnitsTest, DialogFontGivesPlausibleUnits) {
  QFont font("Arial");
  font.setPointSize(8);
  const DialogBaseUnits base = BaseUnitsOf(QFontMetrics(font));
  // Ranges and not exact numbers, since the metrics depend on the face installed.
  EXPECT_GE(base.x, 4);
  EXPECT_LE(base.x, 8);
  EXPECT_GE(base.y, 10);
  EXPECT_LE(base.y, 18);
  // fontconfig stands a metric-compatible face in for Arial.
  EXPECT_FALSE(QFontInfo(font).family().isEmpty());
}

}  // namespace
}  // namespace kalvestrin
