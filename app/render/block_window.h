#pragma once

#include <cstdint>
#include <vector>

#include "analysis/analyzer_state.h"

namespace kalvestrin {

class StereoSource;

// The 2205-frame block that a frame analyses, moved forward through a StereoSource. Input
// frame i of the source is frame index i; every index before 0 or past the end of the input
// is silence (0). Blocks may only move forward; what lies behind the current block is dropped.
class BlockWindow {
 public:
  explicit BlockWindow(StereoSource& source);

  // Fills samples with input frames endIndex - 2205 to endIndex - 1. Returns false when the
  // source fails (see StereoSource::error()); samples are then unspecified.
  bool Fill(std::int64_t endIndex, StereoSamples& samples);

  // True when the input holds at least frameCount frames; reads ahead as far as needed.
  // Returns false, with failed() set, when the source fails.
  bool InputHolds(std::int64_t frameCount);

  // True once the input is known to end at or before index; every block from there is silent.
  bool EndedBy(std::int64_t index) const { return ended_ && inputLength_ <= index; }

  bool failed() const { return failed_; }

 private:
  bool BufferThrough(std::int64_t index);  // reads until index is buffered or the input ends
  void DropBefore(std::int64_t index);

  StereoSource& source_;
  std::vector<std::int16_t> left_;   // input frames base_ to base_ + left_.size() - 1
  std::vector<std::int16_t> right_;
  std::int64_t base_ = 0;
  std::int64_t inputLength_ = 0;  // frames read from the source so far
  bool ended_ = false;
  bool failed_ = false;
};

}  // namespace kalvestrin
