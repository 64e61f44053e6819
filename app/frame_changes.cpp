#include "app/frame_changes.h"

#include <algorithm>
#include <cstdint>

namespace kalvestrin {
namespace {

// Rows `low` to `high` (inclusive, counted upward from the client bottom) of the bar at x, as
// a rectangle of the surface; empty where they miss it.
QRect BarRows(const FrameLayout& layout, std::int64_t low, std::int64_t high, int x, int barWidth,
              int height) {
  if (high < low) return {};
  // 64-bit: held heights reach INT32_MAX.
  const std::int64_t top = std::max<std::int64_t>(std::int64_t{layout.clientBottom} - high - 1, 0);
  const std::int64_t bottom = std::min<std::int64_t>(std::int64_t{layout.clientBottom} - low, height);
  if (bottom <= top) return {};
  return QRect(x, static_cast<int>(top), barWidth, static_cast<int>(bottom - top));
}

}  // namespace

HeldBars HeldBarsOf(const AnalyzerState& state) {
  HeldBars held;
  std::copy(std::begin(state.heldLeft), std::end(state.heldLeft), held.left);
  std::copy(std::begin(state.heldRight), std::end(state.heldRight), held.right);
  return held;
}

void MarkAllStale(StaleBars& stale) {
  std::fill(std::begin(stale.left), std::end(stale.left), true);
  std::fill(std::begin(stale.right), std::end(stale.right), true);
}

QRegion FrameChanges(const HeldBars& before, const AnalyzerState& after, StaleBars& stale,
                     int width, int height) {
  const FrameLayout& layout = after.layout;
  const int innermost = kBandCount - 1;
  const int innerLeftEnd = innermost * layout.barPitch + layout.barWidth;
  const int innerRightX = layout.layoutWidth - innermost * layout.barPitch - layout.barWidth;
  const bool innerBarsShareColumns = innerLeftEnd > innerRightX;

  QRegion changed;
  for (int b = 0; b < kBandCount; ++b) {
    const bool wholeBars = after.colorMode || (b == innermost && innerBarsShareColumns);
    const struct {
      std::int32_t old, now;
      int x;
      bool& stale;
    } bars[] = {
        {before.left[b], after.heldLeft[b], b * layout.barPitch, stale.left[b]},
        {before.right[b], after.heldRight[b],
         layout.layoutWidth - b * layout.barPitch - layout.barWidth, stale.right[b]},
    };
    for (const auto& bar : bars) {
      const bool wholeBar = wholeBars || bar.stale;
      // A bar that did not fall was drawn from row 0.
      if (bar.now >= bar.old) bar.stale = false;
      const std::int64_t low = std::min(bar.old, bar.now);
      const std::int64_t high = std::max(bar.old, bar.now);
      // Rows below the lower of the two tops are drawn again with the same stripes and stay as
      // they were; a row of margin on each side covers the rows that a draw and an erase of
      // the same height treat differently.
      const QRect rows =
          BarRows(layout, wholeBar ? 0 : low - 1, high + 1, bar.x, layout.barWidth, height);
      if (!rows.isEmpty()) changed += rows;
    }
  }
  return changed & QRect(0, 0, width, height);
}

}  // namespace kalvestrin
