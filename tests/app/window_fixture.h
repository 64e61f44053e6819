#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>

#include "analysis/analyze_frame.h"
#include "analysis/analyzer_state.h"
#include "app/main_window.h"
#include "display/pixel_surface.h"

namespace kalvestrin {

// A sine of `hz` at `amplitude` on the left channel, silence on the right when `leftOnly`.
inline void FillTone(StereoSamples& samples, double hz, double amplitude, bool leftOnly) {
  for (int i = 0; i < kBlockFrames; ++i) {
    const auto v =
        static_cast<std::int16_t>(amplitude * std::sin(2.0 * std::numbers::pi * hz * i / 44100.0));
    samples.left[i] = v;
    samples.right[i] = leftOnly ? 0 : v;
  }
}

inline bool AllBlack(const PixelSurface& surface) {
  for (Color c : surface.pixels) {
    if (c != kBlack) return false;
  }
  return true;
}

// A shown main window whose frames come from the fixture's samples: a loud 1 kHz tone on the
// left, and silence on every other frame when `pulsing`, so that bars keep falling and rising.
class WindowFixture : public testing::Test {
 protected:
  void SetUp() override {
    FillTone(tone_, 1000.0, 20000.0, true);
    window_ = std::make_unique<MainWindow>(*state_, [this](AnalyzerState& s, PixelSurface& p) {
      ++frames_;
      const bool quiet = pulsing_ && frames_ % 2 == 0;
      AnalyzeFrame(s, quiet ? *silence_ : tone_, p);
    });
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  }

  void TearDown() override {
    // A dialog a failed test left open must not block the next test.
    while (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    window_.reset();
  }

  // Runs frames as the timer does, then lets the window show them.
  void RunFrames(int count) {
    for (int i = 0; i < count; ++i) {
      ++frames_;
      const bool quiet = pulsing_ && frames_ % 2 == 0;
      AnalyzeFrame(*state_, quiet ? *silence_ : tone_, surface());
      window_->barView().PresentChanges();
    }
    QApplication::processEvents();
  }

  PixelSurface& surface() { return window_->barView().surface(); }

  // Runs `inside` while the modal dialog that `open` starts is showing, then closes it if
  // `inside` did not. Fails when no dialog opened.
  void WithModalDialog(const std::function<void()>& open,
                       const std::function<void(QDialog&)>& inside) {
    bool opened = false;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr) return;
      opened = true;
      // Keys go to the active window: make sure it is the dialog, as it is for a user.
      dialog->activateWindow();
      EXPECT_TRUE(QTest::qWaitFor([dialog] { return QApplication::activeWindow() == dialog; }));
      inside(*dialog);
      if (dialog->isVisible()) dialog->done(0);
    });
    open();
    QApplication::processEvents();
    EXPECT_TRUE(opened) << "no modal dialog opened";
  }

  std::unique_ptr<AnalyzerState> state_ = std::make_unique<AnalyzerState>();
  StereoSamples tone_{};
  std::unique_ptr<StereoSamples> silence_ = std::make_unique<StereoSamples>();
  bool pulsing_ = false;
  int frames_ = 0;
  std::unique_ptr<MainWindow> window_;
};

}  // namespace kalvestrin
