#pragma once

#include <cstdint>

#include "analysis/analyzer_state.h"
#include "display/pixel_surface.h"

namespace kalvestrin {

// Rows count upward from the client bottom: row r is y = state.layout.clientBottom - r - 1.
// Rows outside the surface are not drawn, so any value returns at once.

// Erases rows start to end (inclusive) of the bar at x with the erase pen, then selects the
// color pen, in both modes.
void EraseBarRows(const AnalyzerState& state, PixelSurface& surface, std::int32_t end,
                  std::int32_t start, int x, int width);

// Draws the bar from row 0 up to value: two lit rows then one untouched row in the default
// mode (with the bar pen), solid in color mode (with the selected color pen).
void DrawBarRows(const AnalyzerState& state, PixelSurface& surface, std::int32_t value, int x,
                 int width);

}  // namespace kalvestrin
