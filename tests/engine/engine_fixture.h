#pragma once

#include <algorithm>
#include <set>

#include "analysis/analyzer_state.h"
#include "display/pixel_surface.h"

namespace kalvestrin::testing {

inline constexpr Color kMarker = MakeColor(1, 2, 3);

// The box around the areas changed since the last look, which are forgotten.
inline SurfaceRect TakeDirtyBox(PixelSurface& surface) {
  const DirtyRects d = TakeDirtyRects(surface);
  SurfaceRect box;
  for (int i = 0; i < d.count; ++i) {
    const SurfaceRect& r = d.rects[i];
    box = i == 0 ? r
                 : SurfaceRect{std::min(box.left, r.left), std::min(box.top, r.top),
                               std::max(box.right, r.right), std::max(box.bottom, r.bottom)};
  }
  return box;
}

// A state laid out for a one-column bar at x = 0, painted with kMarker so that every drawn or
// erased row shows. The surface holds rows lowestRow to lowestRow + height - 1 of a client area
// whose bottom lies lowestRow rows below it, so that rows far up can be looked at too.
struct BarColumn {
  AnalyzerState state;
  PixelSurface surface;
  int lowestRow;

  explicit BarColumn(int height, int lowestRow = 0) : lowestRow(lowestRow) {
    ResizeSurface(surface, 1, height);
    FillRect(surface, {0, 0, 1, height}, kMarker);
    state.layout.clientBottom = height + lowestRow;
    state.layout.layoutHeight = height < 10 ? 10 : height;
  }

  Color Row(int r) const { return PixelAt(surface, 0, state.layout.clientBottom - r - 1); }

  // The rows that now show `color`.
  std::set<int> RowsOf(Color color) const {
    std::set<int> rows;
    for (int r = lowestRow; r < lowestRow + surface.height; ++r) {
      if (Row(r) == color) rows.insert(r);
    }
    return rows;
  }
};

}  // namespace kalvestrin::testing
