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

// The knowledge kept of the bar at columns [x, x + width), made on its first drawing or
// erasing; nullptr where it is not kept: the bar shares columns with another (the two innermost
// bars of a wide window), or the table is full.
KnownBar* Known(PixelSurface& surface, int x, int width) {
  for (int i = 0; i < surface.knownCount; ++i) {
    KnownBar& k = surface.known[i];
    if (k.x == x && k.width == width) return k.shared ? nullptr : &k;
  }
  if (surface.knownCount == kMaxKnownBars) return nullptr;
  KnownBar& added = surface.known[surface.knownCount++];
  added = KnownBar{x, width};
  for (int i = 0; i + 1 < surface.knownCount; ++i) {
    KnownBar& other = surface.known[i];
    // 64-bit, so that no column or width can overflow.
    const bool overlap = static_cast<long long>(other.x) < static_cast<long long>(x) + width &&
                         static_cast<long long>(x) < static_cast<long long>(other.x) + other.width;
    if (overlap) added.shared = other.shared = true;
  }
  return added.shared ? nullptr : &added;
}

}  // namespace

void EraseBarRows(const AnalyzerState& state, PixelSurface& surface, std::int32_t end,
                  std::int32_t start, int x, int width) {
  SelectPen(surface, kErasePen);
  const std::int64_t first = std::max<std::int64_t>(start, LowestVisibleRow(state, surface));
  const std::int64_t last = std::min<std::int64_t>(end, HighestVisibleRow(state));
  for (std::int64_t r = first; r <= last; ++r) DrawBarRow(state, surface, r, x, width);
  if (KnownBar* known = Known(surface, x, width); known && first <= last && known->step > 0) {
    // The pairs that lie wholly below the erased rows stay.
    const std::int64_t intact = first < 2 ? 0 : ((first - 2) / known->step + 1) * known->step;
    known->rowsEnd = std::min<std::int64_t>(known->rowsEnd, intact);
  }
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
  KnownBar* known = Known(surface, x, width);
  if (known && (known->bottom != state.layout.clientBottom || known->pen != surface.pen ||
                known->step != step)) {
    *known = KnownBar{x, width, state.layout.clientBottom, surface.pen, step, 0};
  }
  // The pairs that the last drawings left in this pen are drawn already.
  std::int64_t r = known ? known->rowsEnd : 0;
  if (r > 0 && r >= stop) return;
  do {
    if (r + 1 >= lowest) {
      DrawBarRow(state, surface, r, x, width);
      DrawBarRow(state, surface, r + 1, x, width);
    }
    r += step;
  } while (r < stop);
  if (known) known->rowsEnd = r;
}

}  // namespace kalvestrin
