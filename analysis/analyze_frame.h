#pragma once

#include <cstdint>

#include "analysis/analyzer_state.h"
#include "display/pixel_surface.h"

namespace kalvestrin {

// The layout of a frame for a client area of the given size.
FrameLayout ComputeFrameLayout(int clientWidth, int clientHeight);

// A band's bar value in pixel rows: trunc(layoutHeight * sum * 0.000002 / divisor), saturated
// to [0, INT32_MAX].
std::int32_t BandValue(int layoutHeight, double sum, std::int32_t divisor);

// One frame: counts it, lays it out for the surface's size, runs the color step in color
// mode, transforms both channels and updates the 40 bars on the surface. No allocation.
void AnalyzeFrame(AnalyzerState& state, const StereoSamples& samples, PixelSurface& surface);

}  // namespace kalvestrin
