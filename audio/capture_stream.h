#pragma once

#include "analysis/analyzer_state.h"
#include "display/pixel_surface.h"

namespace kalvestrin {

// Starts the one capture thread of the process, which records 44100 Hz stereo 16-bit sound: the
// monitor of the sound server's default output (or PULSE_SOURCE), else ALSA's default capture
// device, reconnecting by itself for the program's life. Returns true when a stream is running
// now. Called once at start-up, after SelectMixSource(); later calls do nothing more and return
// the first answer. May wait up to about 3 s for a server that does not answer.
bool OpenCaptureStream();

// The 15 ms timer's callback on the window's thread: the newest 2205 captured frames into
// `samples` (silence where nothing was captured), then AnalyzeFrame(state, samples, surface).
// Never blocks and allocates nothing; works whether or not OpenCaptureStream() was called.
void CaptureTick(AnalyzerState& state, StereoSamples& samples, PixelSurface& surface);

}  // namespace kalvestrin
