#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "analysis/analyzer_state.h"

namespace kalvestrin {

// The sound between the capture thread and the tick: a ring of interleaved 16-bit stereo frames
// (native byte order, left first), lock free for one producer and one consumer. The writer never
// waits; the reader takes the newest kBlockFrames frames as one consistent copy, copying again
// only in the rare case that the writer overwrote part of the frames while they were copied.
// Nothing allocates. Before anything is written, the newest frames are silence.
class CaptureRing {
 public:
  static constexpr std::size_t kCapacityFrames = 16384;  // 371 ms at 44100 Hz

  // Producer only. `interleaved` holds `frames` frames of two native-endian int16 samples and
  // need not be aligned.
  void Write(const void* interleaved, std::size_t frames);
  void WriteSilence(std::size_t frames);

  // Consumer only: the newest kBlockFrames frames, left and right apart, oldest first.
  void TakeNewest(StereoSamples& out) const;

  // Frames written since construction; any thread.
  std::uint64_t FramesWritten() const;

 private:
  // A writer claims at most this many frames at a time, so that a reader's copy stays valid
  // unless the writer runs far ahead of it.
  static constexpr std::size_t kWriteSliceFrames = 1024;
  static_assert(kCapacityFrames >= 2 * (kBlockFrames + kWriteSliceFrames));
  static_assert((kCapacityFrames & (kCapacityFrames - 1)) == 0);

  template <typename FrameAt>
  void WriteFrames(std::size_t frames, FrameAt frameAt);

  // One frame, left in the low half, as the 32 bits that the writer stores at once.
  std::atomic<std::uint32_t> frames_[kCapacityFrames] = {};
  // Frame counts since construction, starting one ring of silence ahead. `claimed_` is raised
  // before frames are overwritten and `published_` after they are complete.
  alignas(64) std::atomic<std::uint64_t> claimed_{kCapacityFrames};
  alignas(64) std::atomic<std::uint64_t> published_{kCapacityFrames};
};

}  // namespace kalvestrin
