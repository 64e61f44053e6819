#pragma once

#include <QDialog>

#include "analysis/analyzer_state.h"

namespace kalvestrin {

// Joins the Calibration dialog's slider, found by its name "SliderCalibration" (in any case),
// to the calibration divisor: the thumb starts at D (at the bottom end when D > 100), and D
// follows the thumb while the user drags it and where it is released, except at position 0.
// Keyboard steps, the wheel and clicks on the groove move the thumb and leave D. Without the
// slider nothing is joined. `state` must outlive the dialog.
void JoinCalibrationSlider(QDialog& dialog, AnalyzerState& state);

}  // namespace kalvestrin
