#pragma once

#include "audio/capture_session.h"

namespace kalvestrin {

// The ways of reaching the sound, tried in this order. Each one connects, calls
// session.MarkRunning() once its stream runs, then moves the sound into the session until the
// stream fails or the session is stopping, closes everything it opened and returns. The result
// says whether a stream ran. They log nothing and never end the program.

// The sound server through the PulseAudio client library (PipeWire serves it too): the monitor of
// the default output, following the default output when it changes, or the source named by
// PULSE_SOURCE where that is set. Never starts a server.
bool RunPulseCapture(CaptureSession& session);

// ALSA's capture device `device` ("default" when the program runs).
bool RunAlsaCapture(CaptureSession& session, const char* device);

}  // namespace kalvestrin
