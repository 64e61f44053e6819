#pragma once

#include <cstddef>
#include <cstdint>

#include "analysis/analyzer_state.h"

namespace kalvestrin {

// The newest sound, on the window's thread: a ring of interleaved 16-bit stereo frames (native
// byte order, left first) that the tick appends to and takes the newest kBlockFrames frames
// from. Nothing allocates. Before anything is written, the newest frames are silence.
class CaptureRing {
 public:
  static constexpr std::size_t kCapacityFrames = 16384;  // 371 ms at 44100 Hz

  // `interleaved` holds `frames` frames of two native-endian int16 samples and need not be
  // aligned. Of a write longer than the ring, only the newest kCapacityFrames frames stay.
  void Write(const void* interleaved, std::size_t frames);
  void WriteSilence(std::size_t frames);

  // The newest kBlockFrames frames, left and right apart, oldest first.
  void TakeNewest(StereoSamples& out) const;

  // Frames written since construction.
  std::uint64_t FramesWritten() const { return written_; }

 private:
  static_assert(kCapacityFrames >= kBlockFrames);
  static_assert((kCapacityFrames & (kCapacityFrames - 1)) == 0);

  // One frame, left in the low half.
  std::uint32_t frames_[kCapacityFrames] = {};
  std::uint64_t written_ = 0;
};

}  // namespace kalvestrin
