#include "display/color_mode.h"

#include <algorithm>
#include <cstdint>

#include "display/drawing_objects.h"

namespace kalvestrin {
namespace {

constexpr std::int64_t kFullScale = 255;

// Bands b, b + 1 and b + 2 of both channels, the middle band counting twice. 64-bit, so that
// any held heights sum without overflow.
std::int64_t WeightedSum(const AnalyzerState& state, int b) {
  return static_cast<std::int64_t>(state.heldLeft[b]) + 2LL * state.heldLeft[b + 1] +
         state.heldLeft[b + 2] + state.heldRight[b] + 2LL * state.heldRight[b + 1] +
         state.heldRight[b + 2];
}

std::int32_t Component(std::int64_t sum, std::int64_t divisor, int layoutHeight) {
  const std::int64_t level = (kFullScale * (sum / divisor)) / layoutHeight;
  return static_cast<std::int32_t>(std::min(level, kFullScale));
}

}  // namespace

void ApplyColorPen(AnalyzerState& state, PixelSurface& surface) {
  const int h = state.layout.layoutHeight;
  // Red is divided by 4, green and blue by 5, so red reaches full strength first.
  state.red = Component(WeightedSum(state, 1), 4, h);
  state.green = Component(WeightedSum(state, 4), 5, h);
  state.blue = Component(WeightedSum(state, 7), 5, h);
  // A pen is never replaced while it is selected.
  SelectPen(surface, kNeutralPen);
  state.colorPen = MakeColor(state.red, state.green, state.blue);
  SelectPen(surface, state.colorPen);
}

void ClearBarArea(PixelSurface& surface) {
  FillRect(surface, {0, 0, surface.width, surface.height}, kBackgroundBrush);
}

void ToggleColorMode(AnalyzerState& state, PixelSurface& surface) {
  state.colorMode = !state.colorMode;
  ClearBarArea(surface);
}

}  // namespace kalvestrin
