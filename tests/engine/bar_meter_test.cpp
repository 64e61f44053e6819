/*
 * Checks how UpdateBandBar moves a band's held value towards a new value and what it paints on the
 * way. The cases run on a one-column BarColumn, whose marker color lets RowsOf tell drawn and
 * erased rows from untouched ones. The held value is passed by reference, so the tests read the
 * result from their own variable.
 */
#include "display/bar_meter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "display/drawing_objects.h"
#include "tests/engine/engine_fixture.h"

namespace kalvestrin {
namespace {

using testing::BarColumn;

struct FallCase {
  int held;
  int value;
  int firstErased;  // rows firstErased to held are erased
  int newHeld;
};

TEST(UpdateBandBar, FallingBarsLoseTheirTopByAtMostTheDecay) {
  // A falling bar drops to held * 0.987 cut to a whole number, or to the new value if that is
  // higher: 50 gives 49.35, so 49, while 200 stops at 199 instead of 197. For 34077 the product is
  // 33633.999, which a float rounds up to 33634, yet the erase starts at 33633.
  const FallCase cases[] = {
      {100, 0, 98, 98}, {50, 49, 49, 49}, {50, 45, 49, 49},     {1000, 0, 987, 987},
      {76, 0, 75, 75},  {77, 0, 75, 75},  {200, 199, 199, 199}, {34077, 0, 33633, 33634},
  };
  for (const FallCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "held " << c.held << " value " << c.value);
    // Shifts the window so that a row far up still lies on the surface: 34077 gives rows 32577 to
    // 34576.
    BarColumn bar(2000, c.held > 1500 ? c.held - 1500 : 0);
    std::int32_t held = c.held;
    UpdateBandBar(bar.state, bar.surface, held, c.value, 0, 1);
    EXPECT_EQ(c.newHeld, held);
    std::set<int> erased;
    for (int r = c.firstErased; r <= c.held; ++r) erased.insert(r);
    EXPECT_EQ(erased, bar.RowsOf(kErasePen));
    EXPECT_TRUE(bar.RowsOf(kBarPen).empty());  // nothing is drawn on a falling bar
    EXPECT_EQ(1, bar.state.divisor);
  }
}

TEST(UpdateBandBar, EveryFallIsOneRowUpTo76AndAtMostTheDecayAbove) {
  BarColumn bar(1);  // rows beyond the surface are skipped, so every call is cheap
  const auto step = [&](std::int32_t from) {
    std::int32_t held = from;
    UpdateBandBar(bar.state, bar.surface, held, 0, 0, 1);
    return held;
  };
  // The decay of 76 is 0.988, less than a row, so cutting to a whole number takes exactly one; at
  // 77 it is 1.001 and takes two.
  for (std::int32_t h = 1; h <= 76; ++h) ASSERT_EQ(h - 1, step(h)) << h;
  for (std::int32_t h = 77; h <= 300000; h += 7) {
    const std::int32_t next = step(h);
    ASSERT_LT(next, h);
    ASSERT_LE(h - next, static_cast<std::int32_t>(std::ceil(h * 0.013))) << h;
    ASSERT_GE(next, 0);
  }
  const std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  EXPECT_EQ(static_cast<std::int32_t>(static_cast<float>(kMax * 0.987)), step(kMax));
}

TEST(UpdateBandBar, RisingAndLevelBarsAreStoredAndDrawnInFull) {
  BarColumn bar(30);
  std::int32_t held = 0;
  UpdateBandBar(bar.state, bar.surface, held, 0, 0, 1);  // 0 onto 0 counts as rising
  EXPECT_EQ(0, held);
  EXPECT_TRUE(bar.RowsOf(kBarPen).empty());
  UpdateBandBar(bar.state, bar.surface, held, 7, 0, 1);
  EXPECT_EQ(7, held);
  EXPECT_EQ((std::set<int>{0, 1, 3, 4, 6, 7}), bar.RowsOf(kBarPen));
}

struct CalibrationCase {
  std::uint32_t frame;  // the frame counter as the frame left it
  int held;
  int value;
  int divisorAfter;
};

TEST(UpdateBandBar, OvershootingRisingBarsRaiseTheDivisorBeforeFrame500) {
  // D goes up when the counter is below 500, the value exceeds the layout height of 30 and the bar
  // is not falling. Even the largest value adds only one.
  const CalibrationCase cases[] = {
      {1, 0, 31, 2},
      {499, 0, 31, 2},
      {500, 0, 31, 1},
      {501, 0, 31, 1},
      {1, 0, 30, 1},   // level with the client height is no overshoot
      {1, 40, 40, 2},  // level counts as rising
      {1, 60, 50, 1},  // a falling bar never raises D, however tall
      {1, 0, std::numeric_limits<std::int32_t>::max(), 2},
  };
  for (const CalibrationCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "frame " << c.frame << " value " << c.value);
    BarColumn bar(30);
    bar.state.frameCounter = c.frame;
    std::int32_t held = c.held;
    UpdateBandBar(bar.state, bar.surface, held, c.value, 0, 1);
    EXPECT_EQ(c.divisorAfter, bar.state.divisor);
  }
}

}  // namespace
}  // namespace kalvestrin
