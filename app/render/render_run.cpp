#include "app/render/render_run.h"

#include <algorithm>
#include <memory>

#include "analysis/analyze_frame.h"
#include "app/render/block_window.h"
#include "app/render/frame_schedule.h"
#include "app/render/stereo_source.h"

namespace kalvestrin {
namespace {

bool AllBarsAtZero(const AnalyzerState& state) {
  const auto zero = [](std::int32_t held) { return held == 0; };
  return std::all_of(std::begin(state.heldLeft), std::end(state.heldLeft), zero) &&
         std::all_of(std::begin(state.heldRight), std::end(state.heldRight), zero);
}

}  // namespace

bool RenderFrames(StereoSource& source, const RenderOptions& options, PixelSurface& surface,
                  std::string& error) {
  ResizeSurface(surface, options.width, options.height);
  auto state = std::make_unique<AnalyzerState>();
  state->divisor = std::max<std::int32_t>(options.calibration, 1);
  state->colorMode = options.colors;
  auto samples = std::make_unique<StereoSamples>();
  BlockWindow window(source);

  std::uint64_t lastFrame = 0;  // with kEndOfInput found as the input is read
  if (options.stop == RenderStop::kFrames) lastFrame = options.frames;
  if (options.stop == RenderStop::kTime) lastFrame = LastFrameAtOrBefore(options.timeNs);

  for (std::uint64_t frame = 1;; ++frame) {
    if (options.stop == RenderStop::kEndOfInput) {
      if (!window.InputHolds(InputFramesForFrame(frame))) {
        if (window.failed()) break;
        return true;
      }
    } else if (frame > lastFrame) {
      return true;
    }
    const std::int64_t end = FrameEndIndex(frame);
    if (!window.Fill(end, *samples)) break;
    AnalyzeFrame(*state, *samples, surface);
    if (window.EndedBy(end - kBlockFrames) && AllBarsAtZero(*state)) return true;
  }
  error = source.error();
  return false;
}

}  // namespace kalvestrin
