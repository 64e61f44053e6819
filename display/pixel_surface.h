#pragma once

#include <vector>

#include "display/color.h"

namespace kalvestrin {

// Half-open rectangle [left, right) x [top, bottom) in surface pixels.
struct SurfaceRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

inline bool IsEmpty(const SurfaceRect& r) { return r.left >= r.right || r.top >= r.bottom; }

// How many separate changed areas a surface keeps between two looks; beyond that the last one
// grows. One frame changes at most one area per bar, 40 in all.
inline constexpr int kMaxDirtyRects = 64;

// The areas whose pixels changed since the last TakeDirtyRects: a row that is drawn again with
// the color it already has is no change, so a window shows only what really moved.
struct DirtyRects {
  SurfaceRect rects[kMaxDirtyRects];
  int count = 0;
};

inline bool IsEmpty(const DirtyRects& d) { return d.count == 0; }

// What the bar renderer knows that it left on the picture for one bar, so that a bar that
// rises draws only its new rows (drawing a row again in its color changes nothing): the pairs
// of rows that start below `rowsEnd` (rows counted up from `bottom`, a pair every `step` rows)
// in columns [x, x + width) hold `pen`. Bars whose columns overlap another's are `shared` and
// never known. Filling and resizing the picture forget it all.
struct KnownBar {
  int x = 0;
  int width = 0;
  int bottom = 0;
  Color pen = kBlack;
  long long step = 0;
  long long rowsEnd = 0;
  bool shared = false;
};
inline constexpr int kMaxKnownBars = 64;  // 40 bars; any beyond are not known

// The picture behind the bar area: width x height pixels, row-major, y = 0 at the top, with a
// selected pen like a drawing context. Everything drawn is clipped to the picture.
struct PixelSurface {
  int width = 0;
  int height = 0;
  std::vector<Color> pixels;
  Color pen = kBlack;
  DirtyRects dirty;
  KnownBar known[kMaxKnownBars];
  int knownCount = 0;
};

// Sides are clamped to [0, kMaxSurfaceSide]. The new picture is black and wholly dirty.
// Allocates; call it on a resize, never per frame.
inline constexpr int kMaxSurfaceSide = 16384;
void ResizeSurface(PixelSurface& surface, int width, int height);

void SelectPen(PixelSurface& surface, Color pen);

// MoveTo(x, y) then LineTo(x + width, y) with the selected pen: lights pixels x to
// x + width - 1 of row y; a width of 0 or less lights nothing.
void DrawRow(PixelSurface& surface, int x, int y, int width);

void FillRect(PixelSurface& surface, SurfaceRect rect, Color color);

// Returns the areas changed since the last call and forgets them.
DirtyRects TakeDirtyRects(PixelSurface& surface);

// The pixel at (x, y), or 0 outside the picture.
Color PixelAt(const PixelSurface& surface, int x, int y);

}  // namespace kalvestrin
