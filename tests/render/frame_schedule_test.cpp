/*
 * Tests the arithmetic between 15 ms ticks, nanoseconds and samples at 44100 Hz. One tick is 661.5
 * samples, so the conversions must settle the odd half sample, and they do it in opposite
 * directions: FrameEndIndex rounds down, while InputFramesForFrame has to round up. Two tables of
 * cases then hold the inverse functions to values just before, on and after a tick.
 */
#include "app/render/frame_schedule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kalvestrin {
namespace {

TEST(FrameScheduleTest, FrameEndsAtFloorOfFrameTimes661AndAHalf) {
  EXPECT_EQ(FrameEndIndex(1), 661);
  EXPECT_EQ(FrameEndIndex(2), 1323);
  EXPECT_EQ(FrameEndIndex(3), 1984);
  EXPECT_EQ(FrameEndIndex(4), 2646);
  // The odd step makes f alternate between odd and even, so both the half-sample and the whole
  // case are covered; f * 661.5 is exact in a double at this size.
  for (std::uint64_t f = 1; f < 100000; f += 7) {
    EXPECT_EQ(FrameEndIndex(f), static_cast<std::int64_t>(std::floor(f * 661.5))) << f;
  }
}

TEST(FrameScheduleTest, HugeFrameNumbersSaturate) {
  constexpr auto kMaxFrame = std::numeric_limits<std::uint64_t>::max();
  EXPECT_EQ(FrameEndIndex(kMaxFrame), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(InputFramesForFrame(kMaxFrame), std::numeric_limits<std::int64_t>::max());
  // 2 * (2^63 - 1) still fits in 64 unsigned bits.
  EXPECT_EQ(LastFrameWithinInput(std::numeric_limits<std::int64_t>::max()),
            18446744073709551614ull / 1323);
}

struct TimeCase {
  std::uint64_t timeNs;
  std::uint64_t lastFrame;
};

void PrintTo(const TimeCase& c, std::ostream* os) { *os << c.timeNs << " ns"; }

class LastFrameAtOrBeforeTest : public ::testing::TestWithParam<TimeCase> {};

// 15000000 ns make a tick and a part of one does not count: 1 s holds 66 ticks (990 ms), as the
// 67th comes at 1005 ms.
TEST_P(LastFrameAtOrBeforeTest, CountsWholeTicks) {
  EXPECT_EQ(LastFrameAtOrBefore(GetParam().timeNs), GetParam().lastFrame);
}

INSTANTIATE_TEST_SUITE_P(Times, LastFrameAtOrBeforeTest,
                         ::testing::Values(TimeCase{0, 0}, TimeCase{14'999'999, 0},
                                           TimeCase{15'000'000, 1}, TimeCase{30'000'000, 2},
                                           TimeCase{1'000'000'000, 66},
                                           TimeCase{7'500'000'000, 500}));

struct InputCase {
  std::int64_t inputFrames;
  std::uint64_t lastFrame;
};

void PrintTo(const InputCase& c, std::ostream* os) { *os << c.inputFrames << " frames"; }

class LastFrameWithinInputTest : public ::testing::TestWithParam<InputCase> {};

// Frame f lies within an input of n frames when f * 15 ms <= n / 44100 s.
TEST_P(LastFrameWithinInputTest, IsTheLastTickNotAfterTheEnd) {
  // The answer is floor(2n / 1323): 1984 gives 3968 / 1323, just under 3, hence 2, and 1985 gives
  // 3970 / 1323, hence 3.
  const auto [inputFrames, lastFrame] = GetParam();
  EXPECT_EQ(LastFrameWithinInput(inputFrames), lastFrame);
  if (lastFrame > 0) {
    EXPECT_LE(InputFramesForFrame(lastFrame), inputFrames);
  }
  EXPECT_GT(InputFramesForFrame(lastFrame + 1), inputFrames);
}

INSTANTIATE_TEST_SUITE_P(Inputs, LastFrameWithinInputTest,
                         ::testing::Values(InputCase{0, 0}, InputCase{661, 0}, InputCase{662, 1},
                                           InputCase{1322, 1}, InputCase{1323, 2},
                                           InputCase{1984, 2}, InputCase{1985, 3},
                                           InputCase{44100, 66}, InputCase{88200, 133}));

}  // namespace
}  // namespace kalvestrin
