#pragma once

#include <QRegion>

#include "display/pixel_surface.h"

namespace kalvestrin {

// The areas of the surface that changed, as a region of a few rectangles: neighbouring areas
// whose bounding box wastes little are joined, because a region of 40 rectangles costs more to
// build and to show than the few pixels it saves. Covers every changed pixel.
QRegion ChangedRegion(const DirtyRects& changed);

}  // namespace kalvestrin
