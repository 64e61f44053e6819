#include "app/calibration_slider.h"

#include <QEvent>
#include <QMouseEvent>
#include <QSlider>
#include <QString>
#include <QStyle>
#include <QStyleOptionSlider>

namespace kalvestrin {
namespace {

constexpr const char* kSliderName = "SliderCalibration";

QSlider* FindCalibrationSlider(QDialog& dialog) {
  const QString name = QString::fromLatin1(kSliderName);
  for (QSlider* slider : dialog.findChildren<QSlider*>()) {
    if (slider->objectName().compare(name, Qt::CaseInsensitive) == 0) return slider;
  }
  return nullptr;
}

// Notes whether the mouse took hold of the thumb itself: a press on the groove may also move the
// thumb (a page step, or a jump where the style sets positions by click), but changes nothing.
class ThumbGrip : public QObject {
 public:
  explicit ThumbGrip(QSlider* slider) : QObject(slider), slider_(slider) {
    slider->installEventFilter(this);
  }
  bool onThumb() const { return onThumb_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == slider_ && event->type() == QEvent::MouseButtonPress) {
      onThumb_ = ThumbRect().contains(static_cast<QMouseEvent*>(event)->position().toPoint());
    }
    return false;
  }

 private:
  QRect ThumbRect() const {
    QStyleOptionSlider option;
    option.initFrom(slider_);
    option.subControls = QStyle::SC_All;
    option.orientation = slider_->orientation();
    option.minimum = slider_->minimum();
    option.maximum = slider_->maximum();
    option.sliderPosition = slider_->sliderPosition();
    option.sliderValue = slider_->value();
    option.singleStep = slider_->singleStep();
    option.pageStep = slider_->pageStep();
    option.upsideDown = slider_->orientation() == Qt::Horizontal ? slider_->invertedAppearance()
                                                                 : !slider_->invertedAppearance();
    option.tickPosition = slider_->tickPosition();
    return slider_->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle,
                                            slider_);
  }

  QSlider* slider_;
  bool onThumb_ = false;
};

}  // namespace

void JoinCalibrationSlider(QDialog& dialog, AnalyzerState& state) {
  QSlider* slider = FindCalibrationSlider(dialog);
  if (slider == nullptr) return;
  slider->setValue(state.divisor);  // the slider clamps D above 100 to its bottom end
  const ThumbGrip* grip = new ThumbGrip(slider);
  // Position 0 is never taken, which keeps D at 1 or above.
  auto follow = [&state, grip](int position) {
    if (grip->onThumb() && position != 0) state.divisor = position;
  };
  // sliderMoved comes only from the mouse, never from keys or the wheel.
  QObject::connect(slider, &QSlider::sliderMoved, &dialog, follow);
  QObject::connect(slider, &QSlider::sliderReleased, &dialog,
                   [slider, follow] { follow(slider->sliderPosition()); });
}

}  // namespace kalvestrin
