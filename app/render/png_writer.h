#pragma once

#include <string>

#include "display/pixel_surface.h"

namespace kalvestrin {

// Writes the surface as an 8-bit RGB PNG of its size to fd, from its current position, and
// flushes it; fd stays open. Returns false with error set (not naming the file) when writing
// fails. An empty surface cannot be written.
bool WriteSurfacePng(const PixelSurface& surface, int fd, std::string& error);

}  // namespace kalvestrin
