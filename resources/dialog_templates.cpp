/*
 * Holds the layouts of the dialogs as constant tables and finds one by its number. Each dialog
 * entry refers to its control array through a span, so the arrays are defined before the dialog
 * table that uses them.
 */
#include "resources/dialog_templates.h"

#include "resources/resource_ids.h"

namespace kalvestrin {
namespace {

constexpr const char* kDialogFace = "Arial";
constexpr int kDialogPoints = 8;

using K = ControlKind;

// The four numbers after the icon id are x, y, width and height: the first text starts at 50 and
// ends at 155, inside the dialog's width of 182.
constexpr ControlTemplate kAboutControls[] = {
    {K::kStaticText, 0, "kalvestrin Version 2.1", 0, 50, 20, 105, 8, false},
    {K::kDefaultButton, kIdOk, "OK", 0, 70, 80, 35, 11, true},
    {K::kStaticText, 0, "Fast Fourier Transform Stereo Spectrum Analyzer", 0, 10, 60, 165, 8,
     false},
    {K::kIcon, 0, "", kIdiKalvestrin, 20, 15, 21, 18, false},
};

// The help lines begin with a space, as they always have.
constexpr ControlTemplate kHelpControls[] = {
    {K::kDefaultButton, kIdOk, "OK", 0, 60, 55, 40, 10, true},
    {K::kStaticText, 0, " Start kalvestrin while music is playing", 0, 25, 10, 130, 10, false},
    {K::kStaticText, 0, "1", 0, 15, 10, 8, 8, false},
    {K::kStaticText, 0, " Wait a few seconds for autocalibration", 0, 25, 25, 130, 10, false},
    {K::kStaticText, 0, "2", 0, 15, 25, 8, 8, false},
    {K::kStaticText, 0, " or calibrate manually", 0, 25, 40, 125, 10, false},
};

// The button comes first, so it also precedes the slider in tab order.
constexpr ControlTemplate kCalibrationControls[] = {
    {K::kDefaultButton, kIdOk, "OK", 0, 41, 78, 39, 11, true},
    {K::kVerticalSlider, kIdcSliderCalibration, "SliderCalibration", 0, 14, 18, 25, 77, true},
};

constexpr DialogTemplate kDialogs[] = {
    {kIddAboutBox, "About kalvestrin", 22, 17, 182, 104, kDialogFace, kDialogPoints,
     kAboutControls},
    {kIddHelp, "kalvestrin help", 0, 0, 167, 74, kDialogFace, kDialogPoints, kHelpControls},
    {kIddCalibration, "Calibration", 0, 0, 101, 107, kDialogFace, kDialogPoints,
     kCalibrationControls},
};

}  // namespace

const DialogTemplate* FindDialogTemplate(int id) {
  // Iterates by reference, since the returned address must be that of the table entry, which lives
  // as long as the program.
  for (const DialogTemplate& d : kDialogs) {
    if (d.id == id) return &d;
  }
  return nullptr;
}

}  // namespace kalvestrin
