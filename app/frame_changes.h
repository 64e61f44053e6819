#pragma once

#include <QRegion>
#include <cstdint>

#include "analysis/analyzer_state.h"

namespace kalvestrin {

// The held heights of all 40 bars, taken before a frame.
struct HeldBars {
  std::int32_t left[kBandCount];
  std::int32_t right[kBandCount];
};

HeldBars HeldBarsOf(const AnalyzerState& state);

// Bars whose rows below their top may differ from a fresh drawing: after a clear or a new
// surface, until each bar is drawn again.
struct StaleBars {
  bool left[kBandCount] = {};
  bool right[kBandCount] = {};
};

void MarkAllStale(StaleBars& stale);

// The part of a `width` x `height` surface that a frame changed, from the bars' heights before
// (`before`) and after it (`after`, with the frame's layout). A bar changes only between its old
// and new top, one row beyond each, except where a frame redraws it from row 0 with other
// pixels: in color mode (a new color every frame), for the two innermost bars where they share
// columns, and for a stale bar (which is no longer stale once drawn). Everything a frame draws
// is a bar, so this covers every pixel the frame changed; outside frames (a resize, a clear) the
// surface's own changed area counts instead.
QRegion FrameChanges(const HeldBars& before, const AnalyzerState& after, StaleBars& stale,
                     int width, int height);

}  // namespace kalvestrin
