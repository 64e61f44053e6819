/*
 * Checks that the bar view, the surface behind it and the layout agree on size and content. The
 * tests run frames through the window fixture, then compare what the widget paints with what the
 * surface holds, pixel by pixel. They do so at the starting size and at a device pixel ratio of 2.
 * The resizing tests change the window, let events run, and then look at the surface before and
 * after more frames.
 */
#include <QImage>
#include <QPainter>

#include "window_fixture.h"

namespace kalvestrin {
namespace {

using BarViewTest = WindowFixture;

TEST_F(BarViewTest, BarAreaStartsAt644By131) {
  EXPECT_EQ(window_->barView().size(), QSize(644, 131));
  EXPECT_EQ(surface().width, 644);
  EXPECT_EQ(surface().height, 131);
}

TEST_F(BarViewTest, ShowsTheSurfaceExactly) {
  RunFrames(3);
  const QImage shot = window_->barView().grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shot.size(), QSize(surface().width, surface().height));
  int lit = 0;
  for (int y = 0; y < shot.height(); ++y) {
    for (int x = 0; x < shot.width(); ++x) {
      // The assert ends the test at the first wrong pixel, so a shifted picture gives one message
      // and not thousands.
      ASSERT_EQ(shot.pixel(x, y), PixelAt(surface(), x, y)) << x << "," << y;
      lit += shot.pixel(x, y) != kBlack;
    }
  }
  // Two black pictures would also match, so some pixel must be lit for the comparison to mean
  // anything.
  EXPECT_GT(lit, 0);
}

TEST_F(BarViewTest, ScalesToDevicePixelsWithoutSmoothing) {
  RunFrames(3);
  constexpr int kScale = 2;
  QImage device(surface().width * kScale, surface().height * kScale, QImage::Format_RGB32);
  // With this ratio the 1288 x 262 image measures 644 x 131 logical units, which the view fills
  // exactly.
  device.setDevicePixelRatio(kScale);
  // Red shows up any device pixel that the view leaves unpainted.
  device.fill(Qt::red);
  window_->barView().render(&device);
  for (int y = 0; y < device.height(); ++y) {
    for (int x = 0; x < device.width(); ++x) {
      // Integer division maps device columns 6 and 7 both to surface column 3, so a smoothed edge
      // would fail.
      ASSERT_EQ(device.pixel(x, y), PixelAt(surface(), x / kScale, y / kScale)) << x << "," << y;
    }
  }
}

struct ResizeCase {
  int width;
  int height;
};
void PrintTo(const ResizeCase& c, std::ostream* os) { *os << c.width << "x" << c.height; }

class BarViewResizeTest : public WindowFixture, public testing::WithParamInterface<ResizeCase> {};

TEST_P(BarViewResizeTest, ResizeGivesABlackSurfaceOfTheNewSizeAndFramesFollowIt) {
  RunFrames(3);
  // The window is resized as a whole, so the height above the bar area has to be added to the
  // wanted area height.
  const int menuHeight = window_->height() - window_->barView().height();
  window_->resize(GetParam().width, GetParam().height + menuHeight);
  QApplication::processEvents();
  const QSize area = window_->barView().size();
  ASSERT_EQ(area, QSize(GetParam().width, GetParam().height));
  EXPECT_EQ(surface().width, area.width());
  EXPECT_EQ(surface().height, area.height());
  EXPECT_TRUE(AllBlack(surface()));
  // Bars taller than a lower area come back once they have fallen below it and rise again.
  pulsing_ = true;
  RunFrames(200);
  EXPECT_EQ(state_->layout.clientBottom, area.height());
  // The left-only tone lights left bars; the right channel's low bands, in the right quarter,
  // stay dark.
  int litLeft = 0;
  int litRight = 0;
  // The right quarter starts at three quarters of the width: at width 300, columns 0 to 224 count
  // as left and 225 to 299 as right.
  for (int x = 0; x < area.width(); ++x) {
    const bool lit = PixelAt(surface(), x, area.height() - 1) != kBlack;
    (x < area.width() * 3 / 4 ? litLeft : litRight) += lit;
  }
  EXPECT_GT(litLeft, 0);
  EXPECT_EQ(litRight, 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, BarViewResizeTest,
                         testing::Values(ResizeCase{1920, 1080}, ResizeCase{300, 60},
                                         ResizeCase{700, 131}));

TEST_F(BarViewTest, TinyAreaRunsFramesQuietly) {
  // Both minimum sizes must go, or the resize to a 1 x 1 bar area would be held at the larger
  // minimum.
  window_->setMinimumSize(0, 0);
  window_->barView().setMinimumSize(0, 0);
  window_->resize(1, window_->height() - window_->barView().height() + 1);
  QApplication::processEvents();
  pulsing_ = true;
  RunFrames(4);
  EXPECT_LE(surface().width, window_->barView().width());
}

}  // namespace
}  // namespace kalvestrin
