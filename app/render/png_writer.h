#pragma once

#include <string>

#include "display/pixel_surface.h"

namespace kalvestrin {

// Checks, before any work, that path can name a new picture: its folder exists and path is not
// a folder. Returns false with error set (not naming the file) otherwise.
bool CheckPngPath(const std::string& path, std::string& error);

// Writes the surface as an 8-bit RGB PNG of its size. The picture goes to a temporary file
// beside path that is renamed to path once complete, so path is never left partly written and
// no temporary file stays behind. Returns false with error set (not naming the file) when the
// folder cannot take the file or writing fails. An empty surface cannot be written.
bool WriteSurfacePng(const PixelSurface& surface, const std::string& path, std::string& error);

}  // namespace kalvestrin
