/*
 * Serves blocks from two buffers that hold the input from base_ up to inputLength_. Fill drops
 * what lies before the block, reads on through its last frame, then copies, with 0 for indices
 * outside the buffers. InputHolds reads ahead through the same buffers and drops nothing.
 */
#include "app/render/block_window.h"

#include <algorithm>

#include "app/render/stereo_source.h"

namespace kalvestrin {
namespace {

constexpr long kReadFrames = 4096;

}  // namespace

BlockWindow::BlockWindow(StereoSource& source) : source_(source) {
  // Room for a block, a read and what may be left behind between two drops, so that the
  // buffers never grow once the frames run.
  left_.reserve(3 * (kBlockFrames + kReadFrames));
  right_.reserve(3 * (kBlockFrames + kReadFrames));
}

bool BlockWindow::BufferThrough(std::int64_t index) {
  while (!ended_ && inputLength_ <= index) {
    const std::size_t old = left_.size();
    left_.resize(old + kReadFrames);
    right_.resize(old + kReadFrames);
    const long got = source_.Read(left_.data() + old, right_.data() + old, kReadFrames);
    if (got < 0) {
      failed_ = true;
      left_.resize(old);
      right_.resize(old);
      return false;
    }
    left_.resize(old + got);
    right_.resize(old + got);
    inputLength_ += got;
    // A short read means the end: a source that returns fewer frames than asked is not read again.
    ended_ = got < kReadFrames;
  }
  return true;
}

void BlockWindow::DropBefore(std::int64_t index) {
  if (index <= base_) return;
  // Frames not read yet cannot be dropped, so base_ stops at inputLength_.
  const std::int64_t drop = std::min<std::int64_t>(index - base_, left_.size());
  left_.erase(left_.begin(), left_.begin() + drop);
  right_.erase(right_.begin(), right_.begin() + drop);
  base_ += drop;
}

bool BlockWindow::Fill(std::int64_t endIndex, StereoSamples& samples) {
  // Fill(661) starts at -1544: samples 0 to 1543 are silent and 1544 to 2204 hold input frames 0
  // to 660.
  const std::int64_t start = endIndex - kBlockFrames;
  DropBefore(start);
  if (!BufferThrough(endIndex - 1)) return false;
  for (int i = 0; i < kBlockFrames; ++i) {
    const std::int64_t index = start + i;
    const bool inside = index >= base_ && index < inputLength_;
    samples.left[i] = inside ? left_[index - base_] : 0;
    samples.right[i] = inside ? right_[index - base_] : 0;
  }
  return true;
}

bool BlockWindow::InputHolds(std::int64_t frameCount) {
  if (frameCount <= 0) return true;
  if (!BufferThrough(frameCount - 1)) return false;
  return inputLength_ >= frameCount;
}

}  // namespace kalvestrin
