#pragma once

#include <string>

#include "app/render/render_options.h"
#include "display/pixel_surface.h"

namespace kalvestrin {

class StereoSource;

// Runs frames 1, 2, ... from a fresh state on a black surface of the options' size, on the
// live tick's schedule, until the frame that options.stop names; color mode and the divisor at
// start come from the options. Frames past the end of the input analyse silence; once a
// silent frame leaves every bar at 0, later frames cannot change the picture and are skipped,
// so any frame number finishes. Returns false with error set when the source fails.
bool RenderFrames(StereoSource& source, const RenderOptions& options, PixelSurface& surface,
                  std::string& error);

}  // namespace kalvestrin
