#include "audio/capture_ring.h"

#include <cstring>

namespace kalvestrin {

template <typename FrameAt>
void CaptureRing::WriteFrames(std::size_t frames, FrameAt frameAt) {
  // Only the newest ring's worth can survive a longer write.
  std::size_t first = frames > kCapacityFrames ? frames - kCapacityFrames : 0;
  // The skipped frames still count, as if they had been overwritten at once.
  std::uint64_t end = published_.load(std::memory_order_relaxed) + first;
  while (first < frames) {
    const std::size_t slice = frames - first < kWriteSliceFrames ? frames - first : kWriteSliceFrames;
    // A reader that sees any of the new frames also sees this claim (the fences pair up).
    claimed_.store(end + slice, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    for (std::size_t i = 0; i < slice; ++i) {
      frames_[(end + i) & (kCapacityFrames - 1)].store(frameAt(first + i),
                                                       std::memory_order_relaxed);
    }
    end += slice;
    published_.store(end, std::memory_order_release);
    first += slice;
  }
}

void CaptureRing::Write(const void* interleaved, std::size_t frames) {
  const auto* bytes = static_cast<const unsigned char*>(interleaved);
  WriteFrames(frames, [bytes](std::size_t i) {
    std::int16_t lr[2];
    std::memcpy(lr, bytes + 4 * i, sizeof lr);
    return static_cast<std::uint32_t>(static_cast<std::uint16_t>(lr[0])) |
           static_cast<std::uint32_t>(static_cast<std::uint16_t>(lr[1])) << 16;
  });
}

void CaptureRing::WriteSilence(std::size_t frames) {
  WriteFrames(frames, [](std::size_t) { return std::uint32_t{0}; });
}

void CaptureRing::TakeNewest(StereoSamples& out) const {
  for (;;) {
    const std::uint64_t end = published_.load(std::memory_order_acquire);
    const std::uint64_t begin = end - kBlockFrames;
    for (int i = 0; i < kBlockFrames; ++i) {
      const std::uint32_t frame =
          frames_[(begin + i) & (kCapacityFrames - 1)].load(std::memory_order_relaxed);
      out.left[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(frame & 0xFFFFu));
      out.right[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(frame >> 16));
    }
    std::atomic_thread_fence(std::memory_order_acquire);
    // Frame j is overwritten only by the write of frame j + capacity: if no such write has been
    // claimed, every frame copied is the one published.
    if (claimed_.load(std::memory_order_relaxed) <= begin + kCapacityFrames) return;
  }
}

std::uint64_t CaptureRing::FramesWritten() const {
  return published_.load(std::memory_order_acquire) - kCapacityFrames;
}

}  // namespace kalvestrin
