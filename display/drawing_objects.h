#pragma once

#include "display/color.h"

namespace kalvestrin {

// The drawing objects. A pen is its color on our surface; the one pen that changes while the
// program runs, the color pen, lives in AnalyzerState.
inline constexpr Color kBackgroundBrush = MakeColor(0, 0, 0);
inline constexpr Color kErasePen = MakeColor(0, 0, 0);
inline constexpr Color kBarPen = MakeColor(0, 91, 242);
// Selected only while the color pen is being replaced.
inline constexpr Color kNeutralPen = MakeColor(200, 200, 200);
inline constexpr Color kInitialColorPen = MakeColor(0, 0, 0);

}  // namespace kalvestrin
