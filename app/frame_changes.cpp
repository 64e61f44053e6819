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
  const std::int64_t bottom =
      std::min<std::int64_t>(std::int64_t{layout.clientBottom} - low, height);
  if (bottom <= top) return {};
  return QRect(x, static_cast<int>(top), barWidth, static_cast<int>(bottom - top));
}

// Neighbouring rectangles whose bounding box wastes little become one: a region of a few
// rectangles costs far less to build and to show than one of 40.
constexpr long long kMergeSlackPixels = 2048;

long long Area(const QRect& r) { return static_cast<long long>(r.width()) * r.height(); }

QRegion MergeNeighbours(const QRect* rects, int count) {
  QRegion region;
  if (count == 0) return region;
  QRect current = rects[0];
  long long covered = Area(current);
  for (int i = 1; i < count; ++i) {
    const QRect joined = current | rects[i];
    const long long together = covered + Area(rects[i]);
    if (Area(joined) <= together + together / 4 + kMergeSlackPixels) {
      current = joined;
      covered = together;
      continue;
    }
    region += current;
    current = rects[i];
    covered = Area(current);
  }
  region += current;
  return region;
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

  // The bars from left to right: the left channel's from band 0 up, then the right channel's
  // from band 19 down.
  QRect rects[2 * kBandCount];
  int count = 0;
  auto addBar = [&](std::int32_t old, std::int32_t now, int x, bool& barStale, bool inner) {
    const bool wholeBar = after.colorMode || barStale || (inner && innerBarsShareColumns);
    // A bar that did not fall was drawn from row 0.
    if (now >= old) barStale = false;
    const std::int64_t low = std::min(old, now);
    const std::int64_t high = std::max(old, now);
    // Rows below the lower of the two tops are drawn again with the same stripes and stay as
    // they were; a row of margin on each side covers the rows that a draw and an erase of the
    // same height treat differently.
    const QRect rows =
        BarRows(layout, wholeBar ? 0 : low - 1, high + 1, x, layout.barWidth, height) &
        QRect(0, 0, width, height);
    if (!rows.isEmpty()) rects[count++] = rows;
  };
  for (int b = 0; b < kBandCount; ++b) {
    addBar(before.left[b], after.heldLeft[b], b * layout.barPitch, stale.left[b], b == innermost);
  }
  for (int b = innermost; b >= 0; --b) {
    addBar(before.right[b], after.heldRight[b],
           layout.layoutWidth - b * layout.barPitch - layout.barWidth, stale.right[b],
           b == innermost);
  }
  return MergeNeighbours(rects, count);
}

}  // namespace kalvestrin
