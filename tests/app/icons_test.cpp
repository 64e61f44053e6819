/*
 * Checks that the program's icons are drawn from whole picture pixels at each size and never
 * smoothed. The tests load icons by resource number, with or without a display scale, and take
 * pictures out of the window icon by size. Two helpers judge the results: one collects the colors
 * of an image, and the other tells whether a large image is a small one with each pixel repeated
 * as a square.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QSet>

#include "app/app_icons.h"
#include "resources/resource_ids.h"

namespace kalvestrin {
namespace {

constexpr QRgb kBarBlue = qRgb(0, 91, 242);

// Blending two colors makes a new one, so comparing these sets reveals smoothing. pixel() includes
// alpha, so a transparent pixel counts as a color too.
QSet<QRgb> ColorsOf(const QImage& image) {
  QSet<QRgb> colors;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) colors.insert(image.pixel(x, y));
  }
  return colors;
}

// True when `large` is `small` with each pixel a whole square of `factor` x `factor` pixels.
bool IsWholePixelEnlargement(const QImage& large, const QImage& small, int factor) {
  // The size check comes first because it keeps the divided coordinates below within the small
  // image. With factor 3, pixel 7, 5 of the large image is compared with pixel 2, 1 of the small
  // one.
  if (large.size() != small.size() * factor) return false;
  for (int y = 0; y < large.height(); ++y) {
    for (int x = 0; x < large.width(); ++x) {
      if (large.pixel(x, y) != small.pixel(x / factor, y / factor)) return false;
    }
  }
  return true;
}

struct IconCase {
  int id;
  int side;
};
void PrintTo(const IconCase& c, std::ostream* os) { *os << "icon " << c.id; }

class IconTest : public testing::TestWithParam<IconCase> {};

TEST_P(IconTest, IsASixteenColorSquareOfItsSize) {
  const QImage image = LoadIconResource(GetParam().id).toImage();
  // A missing icon ends the test here, before its size and colors are looked at.
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.size(), QSize(GetParam().side, GetParam().side));
  const QSet<QRgb> colors = ColorsOf(image);
  EXPECT_LE(colors.size(), 16);
  EXPECT_GE(colors.size(), 3);  // a picture, not a blank
  // The display's bar blue is in it.
  EXPECT_TRUE(colors.contains(kBarBlue));
}

INSTANTIATE_TEST_SUITE_P(Icons, IconTest,
                         testing::Values(IconCase{kIdiKalvestrin, 32}, IconCase{kIdiSmall, 16}));

// A number without an icon gives a null pixmap, with a scale as well as without.
TEST(IconResourceTest, UnknownNumberGivesNoIcon) {
  EXPECT_TRUE(LoadIconResource(0).isNull());
  EXPECT_TRUE(LoadIconResource(109).isNull());
  EXPECT_TRUE(LoadIconResource(0, 2.0).isNull());
}

struct ScaleCase {
  int id;
  qreal ratio;
};
void PrintTo(const ScaleCase& c, std::ostream* os) { *os << "icon " << c.id << " at " << c.ratio; }

class IconAtScaleTest : public testing::TestWithParam<ScaleCase> {};

// Every device pixel is one of the picture's own colors: nothing blends two of them.
TEST_P(IconAtScaleTest, CoversItsOwnSizeInTheDisplaysPixelsUnsmoothed) {
  const ScaleCase& c = GetParam();
  const QImage own = LoadIconResource(c.id).toImage();
  const QPixmap scaled = LoadIconResource(c.id, c.ratio);
  EXPECT_EQ(scaled.devicePixelRatio(), c.ratio);
  // In logical units the scaled pixmap is as large as the unscaled one; only its device pixels
  // grow, for example from 32 to 40 at scale 1.25.
  EXPECT_EQ(scaled.deviceIndependentSize(), QSizeF(own.size()));
  EXPECT_EQ(scaled.width(), qRound(own.width() * c.ratio));
  // Equal sets say two things: no blended color was added, and none of the picture's own was lost.
  EXPECT_EQ(ColorsOf(scaled.toImage()), ColorsOf(own));
  const int whole = static_cast<int>(c.ratio);
  // True for 2.0 and 3.0. At 1.25 and 1.5 the cut value is 1 and the check is skipped.
  if (whole == c.ratio) {
    EXPECT_TRUE(IsWholePixelEnlargement(scaled.toImage(), own, whole));
  }
}

INSTANTIATE_TEST_SUITE_P(Scales, IconAtScaleTest,
                         testing::Values(ScaleCase{kIdiKalvestrin, 1.25},
                                         ScaleCase{kIdiKalvestrin, 1.5},
                                         ScaleCase{kIdiKalvestrin, 2.0},
                                         ScaleCase{kIdiKalvestrin, 3.0}, ScaleCase{kIdiSmall, 1.5},
                                         ScaleCase{kIdiSmall, 2.0}));

// A picture of the window icon: the program's own icon `sourceId` enlarged `factor` times, or
// drawn at its own size (sourceId 0).
struct WindowIconCase {
  int side;
  int sourceId;
  int factor;
};
void PrintTo(const WindowIconCase& c, std::ostream* os) { *os << c.side << " pixels"; }

class WindowIconTest : public testing::TestWithParam<WindowIconCase> {};

TEST_P(WindowIconTest, HasACrispSixteenColorPictureAtThisSize) {
  const WindowIconCase& c = GetParam();
  const QIcon icon = WindowIcon();
  // QIcon can shrink a larger picture to a size it lacks, so the pixmap's size alone would not
  // show that this picture exists.
  EXPECT_TRUE(icon.availableSizes().contains(QSize(c.side, c.side)));
  const QImage image = icon.pixmap(QSize(c.side, c.side), 1.0).toImage();
  ASSERT_EQ(image.size(), QSize(c.side, c.side));
  const QSet<QRgb> colors = ColorsOf(image);
  EXPECT_LE(colors.size(), 16);
  EXPECT_TRUE(colors.contains(kBarBlue));
  // Sizes 22 and 24 are no whole multiple of 16 or 32, so they have pictures of their own and no
  // source to compare with.
  if (c.sourceId != 0) {
    EXPECT_TRUE(IsWholePixelEnlargement(image, LoadIconResource(c.sourceId).toImage(), c.factor));
  }
}

// The enlarged sizes are whole multiples of their source: 48 is 3 x 16, and 64, 128 and 256 are 2,
// 4 and 8 x 32.
INSTANTIATE_TEST_SUITE_P(
    Sizes, WindowIconTest,
    testing::Values(WindowIconCase{16, kIdiSmall, 1}, WindowIconCase{22, 0, 1},
                    WindowIconCase{24, 0, 1}, WindowIconCase{32, kIdiKalvestrin, 1},
                    WindowIconCase{48, kIdiSmall, 3}, WindowIconCase{64, kIdiKalvestrin, 2},
                    WindowIconCase{128, kIdiKalvestrin, 4}, WindowIconCase{256, kIdiKalvestrin, 8}),
    [](const testing::TestParamInfo<WindowIconCase>& info) {
      return std::to_string(info.param.side);
    });

// At a display scale of 2 the small size is the large picture, not 108 enlarged.
TEST(WindowIconScaleTest, TakesTheLargerPictureAtScaleTwo) {
  // A size of 16 x 16 at scale 2 needs 32 x 32 device pixels, which is just the size of the larger
  // icon.
  const QImage image = WindowIcon().pixmap(QSize(16, 16), 2.0).toImage();
  // Image equality also depends on the pixel format, so both sides are brought to the same one
  // first.
  EXPECT_EQ(image.convertToFormat(QImage::Format_ARGB32),
            LoadIconResource(kIdiKalvestrin).toImage().convertToFormat(QImage::Format_ARGB32));
}

}  // namespace
}  // namespace kalvestrin
