#pragma once

#include <chrono>
#include <cstddef>

#include "audio/capture_ring.h"

namespace kalvestrin {

inline constexpr int kCaptureRate = 44100;  // Hz
inline constexpr int kCaptureChannels = 2;
inline constexpr std::size_t kCaptureFrameBytes = 4;  // two native-endian int16

// What a capture backend works with, on the window's thread: the ring to fill, and the clock
// that turns time without sound into silence, so that bars fall instead of freezing.
class CaptureSession {
 public:
  using Clock = std::chrono::steady_clock;

  explicit CaptureSession(CaptureRing& ring) : ring_(ring), soundUntil_(Clock::now()) {}

  // A stream starts: the time before it is accounted for.
  void MarkRunning() { soundUntil_ = Clock::now(); }

  // Sound from the stream: `frames` interleaved stereo frames of native-endian int16.
  void Deliver(const void* interleaved, std::size_t frames);
  void DeliverSilence(std::size_t frames);

  // Appends silence for the time that passed without sound, once more than `gap` of it passed.
  // Each tick calls it: with kStallGap while a stream runs, with 0 between streams.
  static constexpr std::chrono::milliseconds kStallGap{200};
  void FillSilence(std::chrono::nanoseconds gap);

  const CaptureRing& ring() const { return ring_; }

 private:
  CaptureRing& ring_;
  Clock::time_point soundUntil_;  // the ring holds sound or silence up to this moment
};

}  // namespace kalvestrin
