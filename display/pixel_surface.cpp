#include "display/pixel_surface.h"

#include <algorithm>
#include <cstddef>

namespace kalvestrin {
namespace {

SurfaceRect Union(const SurfaceRect& a, const SurfaceRect& b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

// A bar's rows come one after the other in the same columns, at most one untouched row apart,
// so they join the previous area; anything else starts an area of its own.
void MarkDirty(PixelSurface& surface, const SurfaceRect& r) {
  DirtyRects& d = surface.dirty;
  if (d.count > 0) {
    SurfaceRect& last = d.rects[d.count - 1];
    const bool sameColumns = last.left == r.left && last.right == r.right;
    const bool nearRows = r.top <= last.bottom + 1 && r.bottom >= last.top - 1;
    if ((sameColumns && nearRows) || d.count == kMaxDirtyRects) {
      last = Union(last, r);
      return;
    }
  }
  d.rects[d.count++] = r;
}

// Without an early exit, so that the compiler compares many pixels at a time: rows are short.
bool AllOfColor(const Color* first, const Color* last, Color color) {
  Color differ = 0;
  for (const Color* p = first; p != last; ++p) differ |= *p ^ color;
  return differ == 0;
}

}  // namespace

void ResizeSurface(PixelSurface& surface, int width, int height) {
  surface.width = std::clamp(width, 0, kMaxSurfaceSide);
  surface.height = std::clamp(height, 0, kMaxSurfaceSide);
  surface.pixels.assign(static_cast<std::size_t>(surface.width) * surface.height, kBlack);
  surface.dirty = {};
  surface.knownCount = 0;
  if (surface.width > 0 && surface.height > 0)
    MarkDirty(surface, {0, 0, surface.width, surface.height});
}

void SelectPen(PixelSurface& surface, Color pen) { surface.pen = pen; }

void DrawRow(PixelSurface& surface, int x, int y, int width) {
  if (y < 0 || y >= surface.height || width <= 0) return;
  // 64-bit, so that x + width cannot overflow for any arguments.
  const long long left = std::max<long long>(x, 0);
  const long long right = std::min<long long>(static_cast<long long>(x) + width, surface.width);
  if (left >= right) return;
  Color* const first = surface.pixels.data() + static_cast<std::size_t>(y) * surface.width + left;
  Color* const last = first + (right - left);
  if (AllOfColor(first, last, surface.pen)) return;
  std::fill(first, last, surface.pen);
  MarkDirty(surface, {static_cast<int>(left), y, static_cast<int>(right), y + 1});
}

void FillRect(PixelSurface& surface, SurfaceRect rect, Color color) {
  rect.left = std::max(rect.left, 0);
  rect.top = std::max(rect.top, 0);
  rect.right = std::min(rect.right, surface.width);
  rect.bottom = std::min(rect.bottom, surface.height);
  if (IsEmpty(rect)) return;
  surface.knownCount = 0;
  for (int y = rect.top; y < rect.bottom; ++y) {
    Color* row = surface.pixels.data() + static_cast<std::size_t>(y) * surface.width;
    std::fill(row + rect.left, row + rect.right, color);
  }
  MarkDirty(surface, rect);
}

DirtyRects TakeDirtyRects(PixelSurface& surface) {
  const DirtyRects d = surface.dirty;
  surface.dirty.count = 0;
  return d;
}

Color PixelAt(const PixelSurface& surface, int x, int y) {
  if (x < 0 || y < 0 || x >= surface.width || y >= surface.height) return 0;
  return surface.pixels[static_cast<std::size_t>(y) * surface.width + x];
}

}  // namespace kalvestrin
