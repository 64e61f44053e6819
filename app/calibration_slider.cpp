#include "app/calibration_slider.h"

#include <QSlider>
#include <QString>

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

}  // namespace

void JoinCalibrationSlider(QDialog& dialog, AnalyzerState& state) {
  QSlider* slider = FindCalibrationSlider(dialog);
  if (slider == nullptr) return;
  slider->setValue(state.divisor);  // the slider clamps D above 100 to its bottom end
  // Position 0 is never taken, which keeps D at 1 or above.
  auto follow = [&state](int position) {
    if (position != 0) state.divisor = position;
  };
  // sliderMoved comes only from a drag of the thumb, never from keys, the wheel or the groove.
  QObject::connect(slider, &QSlider::sliderMoved, &dialog, follow);
  QObject::connect(slider, &QSlider::sliderReleased, &dialog,
                   [slider, follow] { follow(slider->sliderPosition()); });
}

}  // namespace kalvestrin
