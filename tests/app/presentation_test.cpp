#include <QScreen>
#include <random>

#include "resources/resource_ids.h"
#include "window_fixture.h"

namespace kalvestrin {
namespace {

// Frames of a music-like signal: five tones whose levels jump at random from frame to frame, so
// that bars rise, stay and fall in every pattern.
class PresentationTest : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    window_.reset();
    window_ = std::make_unique<MainWindow>(*state_, [this](AnalyzerState& s, PixelSurface& p) {
      NextBlock();
      AnalyzeFrame(s, music_, p);
    });
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  }

  void NextBlock() {
    constexpr double kTones[] = {90.0, 400.0, 1000.0, 3000.0, 9000.0};
    double level[std::size(kTones)][2];
    std::uniform_real_distribution<double> share(0.0, 1.0);
    for (auto& l : level) {
      // Often silent, so that bars fall as well as rise.
      l[0] = share(random_) < 0.3 ? 0.0 : 6000.0 * share(random_);
      l[1] = share(random_) < 0.3 ? 0.0 : 6000.0 * share(random_);
    }
    for (int i = 0; i < kBlockFrames; ++i) {
      double left = 0;
      double right = 0;
      for (size_t t = 0; t < std::size(kTones); ++t) {
        const double s = std::sin(2.0 * std::numbers::pi * kTones[t] * i / 44100.0);
        left += level[t][0] * s;
        right += level[t][1] * s;
      }
      music_.left[i] = static_cast<std::int16_t>(left);
      music_.right[i] = static_cast<std::int16_t>(right);
    }
  }

  // What the screen shows of the bar area, without asking the window to paint.
  QImage Shown() {
    const QPoint at = window_->barView().mapTo(window_.get(), QPoint(0, 0));
    const QSize size = window_->barView().size();
    return window_->screen()
        ->grabWindow(window_->winId(), at.x(), at.y(), size.width(), size.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
  }

  // Runs frames as the timer does and checks now and then that the screen matches the surface.
  void RunAndCompare(int frames) {
    for (int i = 1; i <= frames; ++i) {
      window_->RunFrame();
      QApplication::processEvents();
      if (i % 10 != 0) continue;
      const QImage shown = Shown();
      ASSERT_EQ(shown.width(), surface().width);
      ASSERT_EQ(shown.height(), surface().height);
      for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
          ASSERT_EQ(shown.pixel(x, y), PixelAt(surface(), x, y))
              << "frame " << i << " at " << x << "," << y;
        }
      }
    }
  }

  std::mt19937 random_{20};
  StereoSamples music_{};
};

TEST_F(PresentationTest, ScreenFollowsTheSurfaceInTheDefaultMode) { RunAndCompare(150); }

TEST_F(PresentationTest, ScreenFollowsTheSurfaceInColorMode) {
  RunAndCompare(30);
  window_->RunCommand(kIdmColors);
  RunAndCompare(100);
  window_->RunCommand(kIdmColors);
  RunAndCompare(50);
}

TEST_F(PresentationTest, ScreenFollowsTheSurfaceWhereTheInnerBarsShareColumns) {
  const int menu = window_->height() - window_->barView().height();
  window_->resize(2200, 200 + menu);
  QApplication::processEvents();
  ASSERT_EQ(window_->barView().width(), 2200);
  RunAndCompare(150);
}

TEST_F(PresentationTest, ScreenFollowsTheSurfaceAcrossResizes) {
  const int menu = window_->height() - window_->barView().height();
  for (QSize size : {QSize(900, 300), QSize(400, 80), QSize(644, 131)}) {
    window_->resize(size.width(), size.height() + menu);
    QApplication::processEvents();
    RunAndCompare(40);
  }
}

}  // namespace
}  // namespace kalvestrin
