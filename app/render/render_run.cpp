/*
 * Runs the analysis over the sound one frame at a time and hands each picture to the sink. The
 * window supplies the samples that end at the frame's position, AnalyzeFrame updates the state and
 * draws on the surface, and the state carries over to the next frame, so frames must run in order.
 * The loop ends at the last frame, at a failure, or early once silence has brought the bars to
 * rest.
 */
#include "app/render/render_run.h"

#include <algorithm>
#include <limits>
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

RenderResult RenderFrames(StereoSource& source, const RenderOptions& options,
                          PixelSurface& surface, FrameSink* sink, std::string& error) {
  ResizeSurface(surface, options.width, options.height);
  auto state = std::make_unique<AnalyzerState>();
  // A calibration of 0 or less starts with a divisor of 1.
  state->divisor = std::max<std::int32_t>(options.calibration, 1);
  state->colorMode = options.colors;
  auto samples = std::make_unique<StereoSamples>();
  BlockWindow window(source);

  std::uint64_t lastFrame = 0;  // with kEndOfInput found as the input is read
  if (options.stop == RenderStop::kFrames) lastFrame = options.frames;
  if (options.stop == RenderStop::kTime) lastFrame = LastFrameAtOrBefore(options.timeNs);

  // Frames count from 1, so a lastFrame of 0 ends the run before anything is drawn.
  for (std::uint64_t frame = 1;; ++frame) {
    if (options.stop == RenderStop::kEndOfInput) {
      // False both at the end of the input and on a read failure; failed() tells the two apart.
      if (!window.InputHolds(InputFramesForFrame(frame))) {
        if (window.failed()) break;
        return RenderResult::kDone;
      }
    } else if (frame > lastFrame) {
      return RenderResult::kDone;
    }
    const std::int64_t end = FrameEndIndex(frame);
    if (!window.Fill(end, *samples)) break;
    AnalyzeFrame(*state, *samples, surface);
    // With kEndOfInput every frame's block ends within the input, so this is never true there.
    const bool unchanging = window.EndedBy(end - kBlockFrames) && AllBarsAtZero(*state);
    // The current frame is part of the count: at frame 40 of 100, the sink gets 61 frames, 40 to
    // 100.
    const std::uint64_t count = unchanging ? lastFrame - frame + 1 : 1;
    if (sink && !sink->Frames(surface, count, error)) return RenderResult::kSinkFailed;
    if (unchanging) return RenderResult::kDone;
  }
  error = source.error();
  return RenderResult::kInputFailed;
}

std::uint64_t ExpectedLastFrame(const StereoSource& source, const RenderOptions& options) {
  switch (options.stop) {
    case RenderStop::kFrames:
      return options.frames;
    case RenderStop::kTime:
      return LastFrameAtOrBefore(options.timeNs);
    case RenderStop::kEndOfInput:
      break;
  }
  const std::int64_t stated = source.statedFileFrames();
  if (stated < 0 || source.fileSampleRate() < 1) return 0;
  // 96000 frames at 48000 Hz become 88200. The product is formed in double, where a huge stated
  // length cannot overflow.
  const double frames = static_cast<double>(stated) * kRenderSampleRate / source.fileSampleRate();
  // Keeps the cast below within the range of int64.
  if (frames >= static_cast<double>(std::numeric_limits<std::int64_t>::max() / 2)) return 0;
  return LastFrameWithinInput(static_cast<std::int64_t>(frames));
}

}  // namespace kalvestrin
