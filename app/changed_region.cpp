#include "app/changed_region.h"

#include <algorithm>
#include <array>

namespace kalvestrin {
namespace {

// Pixels a joined box may cover beyond its areas, besides a quarter of their own size.
constexpr long long kJoinSlackPixels = 2048;

long long Area(const QRect& r) { return static_cast<long long>(r.width()) * r.height(); }

QRect ToQRect(const SurfaceRect& r) {
  return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

}  // namespace

QRegion ChangedRegion(const DirtyRects& changed) {
  // Left to right, so that neighbours follow each other; a frame lists its bars band by band,
  // each band's left bar then its right one.
  std::array<QRect, kMaxDirtyRects> rects;
  int count = 0;
  for (int i = 0; i < std::min(changed.count, kMaxDirtyRects); ++i) {
    const QRect r = ToQRect(changed.rects[i]);
    if (!r.isEmpty()) rects[count++] = r;
  }
  std::sort(rects.begin(), rects.begin() + count,
            [](const QRect& a, const QRect& b) { return a.left() < b.left(); });

  QRegion region;
  if (count == 0) return region;
  QRect box = rects[0];
  long long covered = Area(box);
  for (int i = 1; i < count; ++i) {
    const QRect joined = box | rects[i];
    const long long together = covered + Area(rects[i]);
    if (Area(joined) <= together + together / 4 + kJoinSlackPixels) {
      box = joined;
      covered = together;
      continue;
    }
    region += box;
    box = rects[i];
    covered = Area(box);
  }
  region += box;
  return region;
}

}  // namespace kalvestrin
