#pragma once

#include <set>

#include "analysis/analyzer_state.h"
#include "display/pixel_surface.h"

namespace kalvestrin::testing {

inline constexpr Color kMarker = MakeColor(1, 2, 3);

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
