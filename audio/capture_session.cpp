/*
 * Feeds captured sound to the ring and covers time without sound with silence, using soundUntil_
 * to mark how far the ring reaches.
 */
#include "audio/capture_session.h"

namespace kalvestrin {

void CaptureSession::Deliver(const void* interleaved, std::size_t frames) {
  ring_.Write(interleaved, frames);
  soundUntil_ = Clock::now();
}

void CaptureSession::DeliverSilence(std::size_t frames) {
  ring_.WriteSilence(frames);
  soundUntil_ = Clock::now();
}

void CaptureSession::FillSilence(std::chrono::nanoseconds gap) {
  const Clock::time_point now = Clock::now();
  const auto quiet = now - soundUntil_;
  if (quiet <= gap) return;
  // Rounds down to whole frames: 15 ms give 661 frames, which move the clock by 14988 us and leave
  // 12 us for the next call.
  const auto frames = std::chrono::duration_cast<std::chrono::microseconds>(quiet).count() *
                      kCaptureRate / 1000000;
  if (frames <= 0) return;
  // Silence beyond the ring's capacity would only overwrite itself.
  ring_.WriteSilence(frames > static_cast<long long>(CaptureRing::kCapacityFrames)
                         ? CaptureRing::kCapacityFrames
                         : static_cast<std::size_t>(frames));
  // Whole frames only, so that short gaps add up to the right length of silence.
  soundUntil_ += std::chrono::microseconds(frames * 1000000 / kCaptureRate);
  if (now - soundUntil_ > std::chrono::seconds(1)) soundUntil_ = now;
}

}  // namespace kalvestrin
