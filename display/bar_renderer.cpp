#include "display/bar_renderer.h"

#include <algorithm>
#include <cstdint>

#include "display/drawing_objects.h"

namespace kalvestrin {
namespace {

constexpr std::int64_t kStripedStep = 3;  // two lit rows, one untouched
constexpr std::int64_t kSolidStep = 2;

void DrawBarRow(const AnalyzerState& state, PixelSurface& surface, std::int64_t row, int x,
                int width) {
  DrawRow(surface, x, static_cast<int>(state.layout.clientBottom - row - 1), width);
}

// The rows that lie on the surface: clientBottom - height <= r <= clientBottom - 1.
std::int64_t LowestVisibleRow(const AnalyzerState& state, const PixelSurface& surface) {
  return static_cast<std::int64_t>(state.layout.clientBottom) - surface.height;
}
std::int64_t HighestVisibleRow(const AnalyzerState& state) {
  return static_cast<std::int64_t>(state.layout.clientBottom) - 1;
}

}  // namespace

void EraseBarRows(const AnalyzerState& state, PixelSurface& surface, std::int32_t end,
                  std::int32_t start, int x, int width) {
  SelectPen(surface, kErasePen);
  const std::int64_t first = std::max<std::int64_t>(start, LowestVisibleRow(state, surface));
  const std::int64_t last = std::min<std::int64_t>(end, HighestVisibleRow(state));
  for (std::int64_t r = first; r <= last; ++r) DrawBarRow(state, surface, r, x, width);
  SelectPen(surface, state.colorPen);
}

void DrawBarRows(const AnalyzerState& state, PixelSurface& surface, std::int32_t value, int x,
                 int width) {
  if (!state.colorMode) SelectPen(surface, kBarPen);
  if (value <= 0) return;
  const std::int64_t step = state.colorMode ? kSolidStep : kStripedStep;
  // Pairs wholly above the top edge change nothing, so the loop stops there.
  const std::int64_t stop = std::min<std::int64_t>(value, HighestVisibleRow(state) + 1);
  const std::int64_t lowest = LowestVisibleRow(state, surface);
  std::int64_t r = 0;
  do {
    if (r + 1 >= lowest) {
      DrawBarRow(state, surface, r, x, width);
      DrawBarRow(state, surface, r + 1, x, width);
    }
    r += step;
  } while (r < stop);
}

}  // namespace kalvestrin
