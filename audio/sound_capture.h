#pragma once

#include <chrono>

#include "audio/alsa_capture.h"
#include "audio/capture_ring.h"
#include "audio/capture_session.h"
#include "audio/pulse_capture.h"

namespace kalvestrin {

// The program's way to the sound, moved on by one Poll() a tick on the window's thread: the
// sound server first; where none answers, ALSA's device (`alsaDevice`, "default" in the
// program); after a loss, a new try about once a second. While no stream runs, or a running one
// stalls, the ring fills with silence as time passes. No call waits.
class SoundCapture {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr auto kRetryInterval = std::chrono::seconds(1);

  SoundCapture(CaptureRing& ring, const char* alsaDevice,
               std::size_t pulseFragmentFrames = kPulseFragmentFrames);

  // The first try; Poll() carries it on. Later calls do nothing.
  void Start();
  void Poll();

  // Whether a stream runs now.
  bool Running() const;

 private:
  enum class Phase { kIdle, kPulse, kAlsa, kWaiting };

  void Failed(Clock::time_point now);

  CaptureSession session_;
  PulseCapture pulse_;
  AlsaCapture alsa_;
  const char* alsaDevice_;
  Phase phase_ = Phase::kIdle;
  bool running_ = false;
  Clock::time_point nextTry_{};
};

}  // namespace kalvestrin
