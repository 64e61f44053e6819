#pragma once

#include <cstdint>
#include <string>

#include "app/render/render_options.h"
#include "display/pixel_surface.h"

namespace kalvestrin {

class StereoSource;

// Receives the frames of a run as they are drawn.
class FrameSink {
 public:
  virtual ~FrameSink() = default;
  // The surface is the picture of the next `count` frames: 1, or all the frames left once the
  // picture can no longer change. Returns false, with error set, to end the run.
  virtual bool Frames(PixelSurface& surface, std::uint64_t count, std::string& error) = 0;
};

enum class RenderResult { kDone, kInputFailed, kSinkFailed };

// Runs frames 1, 2, ... from a fresh state on a black surface of the options' size, on the
// live tick's schedule, until the frame that options.stop names; color mode and the divisor at
// start come from the options. Each frame goes to sink, when there is one. Frames past the end
// of the input analyse silence; once a silent frame leaves every bar at 0, later frames cannot
// change the picture and are not drawn, so any frame number finishes (the sink receives them
// as one count). Sets error with kInputFailed (the source failed) and kSinkFailed.
RenderResult RenderFrames(StereoSource& source, const RenderOptions& options,
                          PixelSurface& surface, FrameSink* sink, std::string& error);

// The number of the run's last frame as far as it is known before the run: from the options,
// or from the length that the file's header states; 0 when it is not known.
std::uint64_t ExpectedLastFrame(const StereoSource& source, const RenderOptions& options);

}  // namespace kalvestrin
