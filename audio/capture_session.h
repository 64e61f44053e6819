#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>

#include "audio/capture_ring.h"

namespace kalvestrin {

inline constexpr int kCaptureRate = 44100;  // Hz
inline constexpr int kCaptureChannels = 2;
inline constexpr int kCaptureFragmentFrames = 441;  // 10 ms: what a stream delivers at a time

// What a capture backend works with, on the capture thread: the ring to fill, the request to
// stop, and the clock that turns lost time into silence so that bars fall instead of freezing.
class CaptureSession {
 public:
  using Clock = std::chrono::steady_clock;

  CaptureSession(CaptureRing& ring, const std::atomic<bool>& stop,
                 std::function<void()> onRunning);

  bool Stopping() const { return stop_.load(std::memory_order_relaxed); }

  // The backend's stream runs; called once per stream, before its sound.
  void MarkRunning();

  // Sound from the stream: `frames` interleaved stereo frames of native-endian int16.
  void Deliver(const void* interleaved, std::size_t frames);
  void DeliverSilence(std::size_t frames);

  // Appends silence for the time that passed without sound, once more than `gap` of it passed.
  // A running stream calls it with kStallGap; between streams the thread calls it with 0.
  static constexpr std::chrono::milliseconds kStallGap{200};
  void FillSilence(std::chrono::nanoseconds gap);

 private:
  CaptureRing& ring_;
  const std::atomic<bool>& stop_;
  std::function<void()> onRunning_;
  Clock::time_point soundUntil_;  // the ring holds sound or silence up to this moment
};

}  // namespace kalvestrin
