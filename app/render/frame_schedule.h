#pragma once

#include <cstdint>

namespace kalvestrin {

// The live tick's schedule, replayed offline: frame f (f = 1, 2, ...) happens f * 15 ms after
// the start and analyses the 2205 input frames that end just before frame index
// floor(f * 661.5), 661.5 being 15 ms at 44100 Hz.
inline constexpr std::uint64_t kFrameIntervalNs = 15'000'000;
inline constexpr std::int64_t kTwiceFrameAdvance = 1323;  // 2 * 661.5 input frames

// One past the last input frame that frame f analyses: floor(f * 661.5). Saturates, so that
// any frame number gives a defined index.
std::int64_t FrameEndIndex(std::uint64_t frame);

// The last frame whose time is at most timeNs after the start (0 when none is).
std::uint64_t LastFrameAtOrBefore(std::uint64_t timeNs);

// The last frame whose time is at most the length of an input of inputFrames 44100 Hz frames:
// the frame at the end of the input.
std::uint64_t LastFrameWithinInput(std::int64_t inputFrames);

// The fewest input frames that make frame f lie within the input: ceil(f * 661.5).
std::int64_t InputFramesForFrame(std::uint64_t frame);

}  // namespace kalvestrin
