/*
 * Converts between frame numbers, times and input positions in whole numbers, counting in half
 * input frames because a step is 661.5.
 */
#include "app/render/frame_schedule.h"

#include <limits>

namespace kalvestrin {
namespace {

constexpr std::int64_t kMaxIndex = std::numeric_limits<std::int64_t>::max();
// Bounds the product before it is halved. INT64_MAX is not a multiple of 1323, so the 1 added in
// InputFramesForFrame still fits.
constexpr std::uint64_t kMaxFrameForIndex = kMaxIndex / kTwiceFrameAdvance;

}  // namespace

std::int64_t FrameEndIndex(std::uint64_t frame) {
  if (frame > kMaxFrameForIndex) return kMaxIndex;
  return static_cast<std::int64_t>(frame) * kTwiceFrameAdvance / 2;
}

std::uint64_t LastFrameAtOrBefore(std::uint64_t timeNs) { return timeNs / kFrameIntervalNs; }

std::uint64_t LastFrameWithinInput(std::int64_t inputFrames) {
  if (inputFrames <= 0) return 0;
  // f * 15 ms <= inputFrames / 44100 s  <=>  f * 1323 <= 2 * inputFrames.
  const std::uint64_t twice = static_cast<std::uint64_t>(inputFrames) * 2;  // fits: < 2^64
  return twice / kTwiceFrameAdvance;
}

// Frame 3: 3969 halves need 1985 input frames, while FrameEndIndex gives 1984.
std::int64_t InputFramesForFrame(std::uint64_t frame) {
  if (frame > kMaxFrameForIndex) return kMaxIndex;
  return (static_cast<std::int64_t>(frame) * kTwiceFrameAdvance + 1) / 2;
}

}  // namespace kalvestrin
