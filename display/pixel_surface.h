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

// The picture behind the bar area: width x height pixels, row-major, y = 0 at the top, with a
// selected pen like a drawing context. Everything drawn is clipped to the picture, and the
// changed area since the last TakeDirtyRect is kept so that a window shows only that part.
struct PixelSurface {
  int width = 0;
  int height = 0;
  std::vector<Color> pixels;
  Color pen = kBlack;
  SurfaceRect dirty;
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

// Returns the area changed since the last call and forgets it.
SurfaceRect TakeDirtyRect(PixelSurface& surface);

// The pixel at (x, y), or 0 outside the picture.
Color PixelAt(const PixelSurface& surface, int x, int y);

}  // namespace kalvestrin
