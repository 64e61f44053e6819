#pragma once

#include <cstdint>

#include "analysis/analyzer_state.h"
#include "display/pixel_surface.h"

namespace kalvestrin {

inline constexpr double kDecayFactor = 0.987;  // share of its height a falling bar keeps per frame
inline constexpr std::uint32_t kAutoCalibrationFrames = 500;

// Updates one bar: a rising or level value is stored and drawn in full (raising D first while
// it overshoots the client area during the first 499 frames); a falling one loses its top,
// by at most 1.3 % per frame rounded up to whole rows. `held` is a slot of state.heldLeft or
// state.heldRight.
void UpdateBandBar(AnalyzerState& state, PixelSurface& surface, std::int32_t& held,
                   std::int32_t value, int x, int width);

}  // namespace kalvestrin
