#include "audio/capture_ring.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace kalvestrin {
namespace {

constexpr std::size_t kMask = CaptureRing::kCapacityFrames - 1;

}  // namespace

void CaptureRing::Write(const void* interleaved, std::size_t frames) {
  const auto* bytes = static_cast<const unsigned char*>(interleaved);
  // Only the newest ring's worth can survive a longer write; the rest still counts.
  const std::size_t skipped = frames > kCapacityFrames ? frames - kCapacityFrames : 0;
  written_ += skipped;
  for (std::size_t i = skipped; i < frames; ++i) {
    std::uint32_t frame;
    std::memcpy(&frame, bytes + 4 * i, sizeof frame);
    // Left first in memory: on a big-endian machine it lands in the high half.
    if constexpr (std::endian::native == std::endian::big) frame = frame >> 16 | frame << 16;
    frames_[written_ & kMask] = frame;
    ++written_;
  }
}

void CaptureRing::WriteSilence(std::size_t frames) {
  const std::size_t stored = std::min(frames, kCapacityFrames);
  written_ += frames - stored;
  for (std::size_t i = 0; i < stored; ++i) frames_[(written_ + i) & kMask] = 0;
  written_ += stored;
}

void CaptureRing::TakeNewest(StereoSamples& out) const {
  const std::uint64_t begin = written_ + kCapacityFrames - kBlockFrames;
  for (int i = 0; i < kBlockFrames; ++i) {
    const std::uint32_t frame = frames_[(begin + i) & kMask];
    out.left[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(frame & 0xFFFFu));
    out.right[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(frame >> 16));
  }
}

}  // namespace kalvestrin
