#include "audio/capture_stream.h"

#include "analysis/analyze_frame.h"
#include "audio/sound_capture.h"

namespace kalvestrin {
namespace {

CaptureRing& ProcessRing() {
  static CaptureRing ring;
  return ring;
}

// Never destroyed: the end of the process releases the stream, so that leaving never waits on
// a sound server.
SoundCapture*& ProcessCapture() {
  static SoundCapture* capture = nullptr;
  return capture;
}

}  // namespace

bool OpenCaptureStream() {
  SoundCapture*& capture = ProcessCapture();
  if (!capture) {
    capture = new SoundCapture(ProcessRing(), "default");
    capture->Start();
  }
  return capture->Running();
}

void CaptureTick(AnalyzerState& state, StereoSamples& samples, PixelSurface& surface) {
  if (SoundCapture* capture = ProcessCapture()) capture->Poll();
  ProcessRing().TakeNewest(samples);
  AnalyzeFrame(state, samples, surface);
}

}  // namespace kalvestrin
