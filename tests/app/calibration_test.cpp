/*
 * Drives the calibration slider inside the open modal dialog and checks when it changes the
 * divisor in the shared state. Dragging the thumb writes each nonzero position to the divisor at
 * once, while keys, groove clicks and the wheel move the thumb and leave the divisor alone. Each
 * test sets the divisor first where it needs a known start, opens the dialog by its menu command
 * and works on the slider in a callback. Helpers ask the style where the handle and groove are, so
 * the mouse events land properly in whatever style is in use.
 */
#include <QMouseEvent>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

#include "resources/resource_ids.h"
#include "window_fixture.h"

namespace kalvestrin {
namespace {

// Builds the style option by hand, because QSlider's own initStyleOption is protected. The values
// must mirror the slider's current state, or the rectangle would belong to another thumb position.
QRect SubControl(QSlider& slider, QStyle::SubControl part) {
  QStyleOptionSlider option;
  option.initFrom(&slider);
  option.subControls = QStyle::SC_All;
  option.orientation = slider.orientation();
  option.minimum = slider.minimum();
  option.maximum = slider.maximum();
  option.sliderPosition = slider.sliderPosition();
  option.sliderValue = slider.value();
  // This is Qt's rule for a vertical slider; for a horizontal one the layout direction counts too.
  option.upsideDown = !slider.invertedAppearance();
  option.tickPosition = slider.tickPosition();
  return slider.style()->subControlRect(QStyle::CC_Slider, &option, part, &slider);
}

QRect HandleRect(QSlider& slider) { return SubControl(slider, QStyle::SC_SliderHandle); }

// sendEvent delivers before it returns, so the tests can check slider and divisor on the next
// line.
void SendMouse(QSlider& slider, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
  QMouseEvent event(type, at, slider.mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
  QApplication::sendEvent(&slider, &event);
}

// The thumb, grabbed in its middle and dragged as a user's mouse does.
class Thumb {
 public:
  explicit Thumb(QSlider& slider) : slider_(slider) {
    const QRect handle = HandleRect(slider);
    at_ = handle.center();
    // The slider keeps the distance between the pointer and the handle's top during a drag. MoveTo
    // adds the same distance to the wanted top, so the handle lands there and not half a handle
    // off.
    grabOffset_ = at_.y() - handle.top();
    SendMouse(slider_, QEvent::MouseButtonPress, at_, Qt::LeftButton);
  }
  // Moves the thumb to where it shows `value`, or far beyond the top end for a negative one.
  void MoveTo(int value) {
    const QRect groove = SubControl(slider_, QStyle::SC_SliderGroove);
    const int length = HandleRect(slider_).height();
    // The span is how far the handle's top can travel. With a groove at y 0 that is 120 high and a
    // handle of 20, bottom() is 119 and the span is 119 - 20 + 1 - 0 = 100, so value 60 puts the
    // top at y 60.
    const int span = groove.bottom() - length + 1 - groove.y();
    // The lowest value lies at the top, so positions count downward from the groove's top. A
    // negative value aims 200 pixels above it, and the slider stops at its minimum.
    const int top = value < 0 ? groove.y() - 200
                              : groove.y() + QStyle::sliderPositionFromValue(0, 100, value, span);
    at_.setY(top + grabOffset_);
    SendMouse(slider_, QEvent::MouseMove, at_, Qt::LeftButton);
  }
  // Releases where the last move ended. The buttons argument is empty because it names the buttons
  // still held after the event.
  void Release() { SendMouse(slider_, QEvent::MouseButtonRelease, at_, Qt::NoButton); }

 private:
  // The slider belongs to the dialog, so a Thumb must not outlive the callback it was made in.
  QSlider& slider_;
  QPoint at_;
  int grabOffset_ = 0;
};

class CalibrationTest : public WindowFixture {
 protected:
  // Opens the dialog through the menu command and hands its slider to `inside`. The assert returns
  // only from the inner lambda, so `inside` is skipped when no slider is found, but the calling
  // test goes on.
  void WithCalibration(const std::function<void(QDialog&, QSlider&)>& inside) {
    WithModalDialog([&] { window_->RunCommand(kIdmCalibrate); },
                    [&](QDialog& dialog) {
                      auto* slider = dialog.findChild<QSlider*>("SliderCalibration");
                      ASSERT_NE(slider, nullptr);
                      inside(dialog, *slider);
                    });
  }
};

struct OpeningCase {
  std::int32_t divisor;
  // The thumb's expected position. Divisors above the slider's maximum show as 100, so 250 gives
  // thumb 100 while the divisor itself must stay 250.
  int thumb;
};
void PrintTo(const OpeningCase& c, std::ostream* os) { *os << "D=" << c.divisor; }

class CalibrationOpeningTest : public CalibrationTest,
                               public testing::WithParamInterface<OpeningCase> {};

TEST_P(CalibrationOpeningTest, ThumbStartsAtTheDivisor) {
  // Must be set before the dialog opens, since the thumb takes its start from it.
  state_->divisor = GetParam().divisor;
  WithCalibration([&](QDialog&, QSlider& slider) {
    EXPECT_EQ(slider.value(), GetParam().thumb);
    // Opening changes nothing.
    EXPECT_EQ(state_->divisor, GetParam().divisor);
  });
  EXPECT_EQ(state_->divisor, GetParam().divisor);
}

INSTANTIATE_TEST_SUITE_P(Divisors, CalibrationOpeningTest,
                         testing::Values(OpeningCase{1, 1}, OpeningCase{37, 37},
                                         OpeningCase{100, 100}, OpeningCase{250, 100},
                                         OpeningCase{INT32_MAX, 100}));

TEST_F(CalibrationTest, MinimumIsAtTheTop) {
  WithCalibration([&](QDialog&, QSlider& slider) {
    slider.setValue(0);
    const int top = HandleRect(slider).top();
    slider.setValue(100);
    EXPECT_GT(HandleRect(slider).top(), top);
  });
}

TEST_F(CalibrationTest, DraggingSetsTheDivisorWhileTheDialogIsOpen) {
  WithCalibration([&](QDialog&, QSlider& slider) {
    Thumb thumb(slider);
    thumb.MoveTo(60);
    EXPECT_EQ(slider.sliderPosition(), 60);
    EXPECT_EQ(state_->divisor, 60);
    thumb.MoveTo(25);
    EXPECT_EQ(state_->divisor, 25);
    thumb.Release();
    EXPECT_EQ(state_->divisor, 25);
  });
  EXPECT_EQ(state_->divisor, 25);
}

// Position 0 would mean a divisor of zero, so it is never stored: after 60 and then the top, the
// thumb shows 0 and the divisor is still 60.
TEST_F(CalibrationTest, DraggingToTheTopLeavesTheLastNonzeroDivisor) {
  WithCalibration([&](QDialog&, QSlider& slider) {
    Thumb thumb(slider);
    thumb.MoveTo(60);
    thumb.MoveTo(-1);
    EXPECT_EQ(slider.sliderPosition(), 0);
    EXPECT_EQ(state_->divisor, 60);
    thumb.Release();
    EXPECT_EQ(state_->divisor, 60);
  });
  EXPECT_EQ(state_->divisor, 60);
}

TEST_F(CalibrationTest, KeyboardStepsMoveTheThumbAndLeaveTheDivisor) {
  state_->divisor = 37;
  WithCalibration([&](QDialog&, QSlider& slider) {
    slider.setFocus();
    // The order lets each key move the thumb: from 37, Down gives 38, PageDown 58, End 100, Up 99
    // and Home 0. Up straight after Home would find the thumb already at its minimum.
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_PageDown, Qt::Key_End, Qt::Key_Up, Qt::Key_Home}) {
      const int before = slider.value();
      QTest::keyClick(&slider, key);
      EXPECT_NE(slider.value(), before) << key;
      EXPECT_EQ(state_->divisor, 37) << key;
    }
  });
}

struct StepCase {
  const char* name;
  Qt::Key key;
  // Expected thumb position after one key press; a page from 37 gives 57 or 17.
  int thumb;  // from 37
};
void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

class CalibrationStepTest : public CalibrationTest, public testing::WithParamInterface<StepCase> {};

// A line is one position and a page a fifth of the range, the way each key points (Down:
// DownKeyMovesTheThumbDown).
TEST_P(CalibrationStepTest, KeyMovesTheThumbByItsStep) {
  state_->divisor = 37;
  WithCalibration([&](QDialog&, QSlider& slider) {
    EXPECT_EQ(slider.pageStep(), 20);
    QTest::keyClick(&slider, GetParam().key);
    EXPECT_EQ(slider.value(), GetParam().thumb);
    EXPECT_EQ(state_->divisor, 37);
  });
}

INSTANTIATE_TEST_SUITE_P(Steps, CalibrationStepTest,
                         testing::Values(StepCase{"Up", Qt::Key_Up, 36},
                                         StepCase{"PageDown", Qt::Key_PageDown, 57},
                                         StepCase{"PageUp", Qt::Key_PageUp, 17}),
                         [](const testing::TestParamInfo<StepCase>& info) {
                           return info.param.name;
                         });

TEST_F(CalibrationTest, DownKeyMovesTheThumbDown) {
  state_->divisor = 37;
  WithCalibration([&](QDialog&, QSlider& slider) {
    const int top = HandleRect(slider).top();
    QTest::keyClick(&slider, Qt::Key_Down);
    EXPECT_EQ(slider.value(), 38);
    // One position can be less than a pixel, so the handle may stay on the same row but must not
    // go up.
    EXPECT_GE(HandleRect(slider).top(), top);
  });
}

class GrooveClickTest : public CalibrationTest,
                        public testing::WithParamInterface<Qt::MouseButton> {};

// A left click pages; a middle click makes the thumb jump where the style sets positions so.
TEST_P(GrooveClickTest, MovesTheThumbAndLeavesTheDivisor) {
  state_->divisor = 10;
  WithCalibration([&](QDialog&, QSlider& slider) {
    // A point in the thumb's column, just inside the slider's lower edge. With the thumb at 10 it
    // lies on the groove well below the handle.
    const QPoint belowThumb(HandleRect(slider).center().x(), slider.height() - 2);
    // Built here because SendMouse always reports the left button.
    QMouseEvent press(QEvent::MouseButtonPress, belowThumb, slider.mapToGlobal(belowThumb),
                      GetParam(), GetParam(), Qt::NoModifier);
    QApplication::sendEvent(&slider, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, belowThumb, slider.mapToGlobal(belowThumb),
                        GetParam(), Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&slider, &release);
    EXPECT_GT(slider.value(), 10);
    if (GetParam() == Qt::LeftButton) {
      // Paging adds the page step of 20 to 10. Where a middle click lands depends on the style, so
      // for it only a move downward is required.
      EXPECT_EQ(slider.value(), 30);  // one page
    }
    EXPECT_EQ(state_->divisor, 10);
  });
  EXPECT_EQ(state_->divisor, 10);
}

INSTANTIATE_TEST_SUITE_P(Buttons, GrooveClickTest,
                         testing::Values(Qt::LeftButton, Qt::MiddleButton),
                         [](const testing::TestParamInfo<Qt::MouseButton>& info) {
                           return info.param == Qt::LeftButton ? "Left" : "Middle";
                         });

TEST_F(CalibrationTest, WheelLeavesTheDivisor) {
  state_->divisor = 50;
  WithCalibration([&](QDialog&, QSlider& slider) {
    const QPoint at = HandleRect(slider).center();
    // An angle delta of -120 is one notch of a common mouse wheel.
    QWheelEvent wheel(at, slider.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&slider, &wheel);
    // How far a notch moves depends on the desktop's scroll setting, so only a change is checked.
    EXPECT_NE(slider.value(), 50);
    EXPECT_EQ(state_->divisor, 50);
  });
}

TEST_F(CalibrationTest, OkAndEscapeKeepTheDivisor) {
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
    // Reset for each key, so that the 70 left by the first pass cannot satisfy the second.
    state_->divisor = 5;
    WithCalibration([&](QDialog& dialog, QSlider& slider) {
      Thumb thumb(slider);
      thumb.MoveTo(70);
      thumb.Release();
      QTest::keyClick(&dialog, key);
      EXPECT_FALSE(dialog.isVisible());
    });
    // Read after the dialog has closed, to show that Escape does not restore the old divisor of 5.
    EXPECT_EQ(state_->divisor, 70) << key;
  }
}

}  // namespace
}  // namespace kalvestrin
