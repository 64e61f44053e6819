#pragma once

#include <chrono>
#include <cstdint>

namespace kalvestrin {

// A line on a terminal that tells how far a long render has come: frames done, of how many
// when that is known, and the rate. It appears once the run has taken kProgressDelay, changes
// at most every kProgressInterval in place, and Clear() erases it. A disabled line writes
// nothing.
class ProgressLine {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr Clock::duration kProgressDelay = std::chrono::seconds(1);
  static constexpr Clock::duration kProgressInterval = std::chrono::milliseconds(250);

  // total is 0 when the number of frames is not known.
  ProgressLine(int fd, bool enabled, std::uint64_t total, Clock::time_point start);
  ~ProgressLine() { Clear(); }
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // Cheap enough for every frame: looks at the clock only every few frames.
  void Update(std::uint64_t done) {
    if (enabled_ && ++sinceLook_ >= kFramesPerLook) Look(done, Clock::now());
  }
  // Looks at the clock now; what Update does every kFramesPerLook frames.
  void Look(std::uint64_t done, Clock::time_point now);
  void Clear();

 private:
  static constexpr int kFramesPerLook = 16;

  int fd_;
  bool enabled_;
  bool shown_ = false;
  std::uint64_t total_;
  Clock::time_point start_;
  Clock::time_point next_;
  int sinceLook_ = 0;
};

}  // namespace kalvestrin
