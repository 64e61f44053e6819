/*
 * Checks how the held values of the bands become the pen of color mode, and what switching the
 * mode does to the picture. The helpers build a state with a given layout height and equal held
 * values in both channels. ApplyColorPen then stores the mixture in the state and selects it on
 * the surface.
 */
#include "display/color_mode.h"

#include <gtest/gtest.h>

#include <limits>

#include "display/drawing_objects.h"
#include "tests/engine/engine_fixture.h"

namespace kalvestrin {
namespace {

AnalyzerState StateWithHeight(int layoutHeight) {
  AnalyzerState state;
  state.layout.layoutHeight = layoutHeight;
  return state;
}

void SetBands(AnalyzerState& state, int first, int last, std::int32_t value) {
  for (int b = first; b <= last; ++b) {
    state.heldLeft[b] = value;
    state.heldRight[b] = value;
  }
}

TEST(ApplyColorPen, MixesRedGreenAndBlueFromThreeGroupsOfBands) {
  struct Case {
    int first, last;
    std::int32_t held;
    int height;
    int red, green, blue;
  };
  // The six equal held values of a group carry a total weight of 8, so 50 sums to 400. Red divides
  // the sum by 4, green and blue by 5, before scaling by 255 / height: 400 / 5 * 255 / 100 = 204.
  const Case cases[] = {
      {1, 3, 50, 100, 255, 0, 0},  // 400 / 4 * 255 / 100
      {4, 6, 50, 100, 0, 204, 0},  // 400 / 5 * 255 / 100
      {7, 9, 50, 100, 0, 0, 204},
      {1, 3, 10, 100, 51, 0, 0},     // 80 / 4 * 255 / 100
      {1, 3, 1000, 100, 255, 0, 0},  // capped at full scale
      {0, 0, 999, 100, 0, 0, 0},     // band 0 has no say
      {10, 19, 999, 100, 0, 0, 0},   // nor have bands 10 to 19
      {1, 9, std::numeric_limits<std::int32_t>::max(), 10, 255, 255, 255},  // no overflow
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "bands " << c.first << "-" << c.last);
    AnalyzerState state = StateWithHeight(c.height);
    SetBands(state, c.first, c.last, c.held);
    PixelSurface surface;
    ApplyColorPen(state, surface);
    EXPECT_EQ(c.red, state.red);
    EXPECT_EQ(c.green, state.green);
    EXPECT_EQ(c.blue, state.blue);
    EXPECT_EQ(MakeColor(c.red, c.green, c.blue), state.colorPen);
    EXPECT_EQ(state.colorPen, surface.pen);
  }
}

TEST(ApplyColorPen, AllHeldValuesZeroGiveABlackPen) {
  AnalyzerState state = StateWithHeight(131);
  // Starts from a pen that is not black, so that the black must come from the call.
  state.colorPen = MakeColor(1, 1, 1);
  PixelSurface surface;
  ApplyColorPen(state, surface);
  EXPECT_EQ(kBlack, state.colorPen);
}

TEST(ToggleColorMode, FlipsClearsToBlackAndKeepsHeldValues) {
  AnalyzerState state;
  SetBands(state, 0, 19, 42);
  PixelSurface surface;
  ResizeSurface(surface, 8, 4);
  for (bool expected : {true, false}) {
    // Repainted on each pass, since the first toggle leaves the surface cleared and a second clear
    // would show nothing.
    FillRect(surface, {0, 0, 8, 4}, kBarPen);
    // Forgets the areas marked by the resize and the fill, so that the box taken below is the
    // toggle's alone.
    testing::TakeDirtyBox(surface);
    ToggleColorMode(state, surface);
    EXPECT_EQ(expected, state.colorMode);
    for (Color c : surface.pixels) ASSERT_EQ(kBackgroundBrush, c);
    const SurfaceRect dirty = testing::TakeDirtyBox(surface);
    EXPECT_EQ(8, dirty.right);
    EXPECT_EQ(4, dirty.bottom);
    EXPECT_EQ(42, state.heldLeft[0]);
    EXPECT_EQ(42, state.heldRight[19]);
  }
}

}  // namespace
}  // namespace kalvestrin
