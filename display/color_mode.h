#pragma once

#include "analysis/analyzer_state.h"
#include "display/pixel_surface.h"

namespace kalvestrin {

// The color step of a color-mode frame: red, green and blue from the held values of bands 1-3,
// 4-6 and 7-9 as the previous frame left them, each at most 255; the new color pen is selected.
void ApplyColorPen(AnalyzerState& state, PixelSurface& surface);

// Flips color mode and clears the bar area to black; held values stay. The caller sets the
// menu's check mark.
void ToggleColorMode(AnalyzerState& state, PixelSurface& surface);

// Fills the whole surface with the background brush.
void ClearBarArea(PixelSurface& surface);

}  // namespace kalvestrin
