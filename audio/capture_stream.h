#pragma once

#include "analysis/analyzer_state.h"
#include "display/pixel_surface.h"

namespace kalvestrin {

// Begins recording 44100 Hz stereo 16-bit sound for the process: the monitor of the sound
// server's default output (or PULSE_SOURCE), else ALSA's default capture device, reconnecting by
// itself for the program's life. Never waits: the ticks carry connecting on, so the answer is
// whether a stream runs at this moment (at the first call, not yet). Later calls only answer.
bool OpenCaptureStream();

// The 15 ms timer's callback on the window's thread: takes, without waiting, what the sound
// server sent since the last tick, then the newest 2205 frames into `samples` (silence where
// nothing was captured), then AnalyzeFrame(state, samples, surface). Allocates nothing; works
// whether or not OpenCaptureStream() was called.
void CaptureTick(AnalyzerState& state, StereoSamples& samples, PixelSurface& surface);

}  // namespace kalvestrin
