#include "audio/capture_stream.h"

#include <chrono>

#include "analysis/analyze_frame.h"
#include "audio/capture_ring.h"
#include "audio/capture_thread.h"

namespace kalvestrin {
namespace {

// Long enough for a connection to a slow server to end either way.
constexpr auto kFirstStreamWait = std::chrono::milliseconds(3000);

CaptureRing& ProcessRing() {
  static CaptureRing ring;
  return ring;
}

}  // namespace

bool OpenCaptureStream() {
  static const bool running = [] {
    // Made after the ring, so ended (and joined) before the ring at exit.
    static CaptureThread thread(ProcessRing());
    return thread.WaitForFirstStream(kFirstStreamWait);
  }();
  return running;
}

void CaptureTick(AnalyzerState& state, StereoSamples& samples, PixelSurface& surface) {
  ProcessRing().TakeNewest(samples);
  AnalyzeFrame(state, samples, surface);
}

}  // namespace kalvestrin
