#include "display/pixel_surface.h"

#include <algorithm>
#include <cstddef>

namespace kalvestrin {
namespace {

void MarkDirty(PixelSurface& surface, int left, int top, int right, int bottom) {
  SurfaceRect& d = surface.dirty;
  if (IsEmpty(d)) {
    d = {left, top, right, bottom};
    return;
  }
  d.left = std::min(d.left, left);
  d.top = std::min(d.top, top);
  d.right = std::max(d.right, right);
  d.bottom = std::max(d.bottom, bottom);
}

}  // namespace

void ResizeSurface(PixelSurface& surface, int width, int height) {
  surface.width = std::clamp(width, 0, kMaxSurfaceSide);
  surface.height = std::clamp(height, 0, kMaxSurfaceSide);
  surface.pixels.assign(static_cast<std::size_t>(surface.width) * surface.height, kBlack);
  surface.dirty = {0, 0, surface.width, surface.height};
}

void SelectPen(PixelSurface& surface, Color pen) { surface.pen = pen; }

void DrawRow(PixelSurface& surface, int x, int y, int width) {
  if (y < 0 || y >= surface.height || width <= 0) return;
  // 64-bit, so that x + width cannot overflow for any arguments.
  const long long left = std::max<long long>(x, 0);
  const long long right = std::min<long long>(static_cast<long long>(x) + width, surface.width);
  if (left >= right) return;
  Color* row = surface.pixels.data() + static_cast<std::size_t>(y) * surface.width;
  std::fill(row + left, row + right, surface.pen);
  MarkDirty(surface, static_cast<int>(left), y, static_cast<int>(right), y + 1);
}

void FillRect(PixelSurface& surface, SurfaceRect rect, Color color) {
  rect.left = std::max(rect.left, 0);
  rect.top = std::max(rect.top, 0);
  rect.right = std::min(rect.right, surface.width);
  rect.bottom = std::min(rect.bottom, surface.height);
  if (IsEmpty(rect)) return;
  for (int y = rect.top; y < rect.bottom; ++y) {
    Color* row = surface.pixels.data() + static_cast<std::size_t>(y) * surface.width;
    std::fill(row + rect.left, row + rect.right, color);
  }
  MarkDirty(surface, rect.left, rect.top, rect.right, rect.bottom);
}

SurfaceRect TakeDirtyRect(PixelSurface& surface) {
  const SurfaceRect d = surface.dirty;
  surface.dirty = {};
  return d;
}

Color PixelAt(const PixelSurface& surface, int x, int y) {
  if (x < 0 || y < 0 || x >= surface.width || y >= surface.height) return 0;
  return surface.pixels[static_cast<std::size_t>(y) * surface.width + x];
}

}  // namespace kalvestrin
