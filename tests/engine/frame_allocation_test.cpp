// Frames on surfaces of every shape, and the promise that a frame allocates nothing.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "analysis/analyze_frame.h"
#include "display/color_mode.h"
#include "tests/counting_allocator.h"

namespace kalvestrin {
namespace {

// Loud noise with a level that swells and fades, so that bars rise, fall and overshoot.
void FillSwell(StereoSamples& s, std::mt19937& rng, int frame) {
  std::uniform_int_distribution<int> sample(-32768, 32767);
  const int shift = frame % 12;
  for (int i = 0; i < kBlockFrames; ++i) {
    s.left[i] = static_cast<std::int16_t>(sample(rng) >> shift);
    s.right[i] = static_cast<std::int16_t>(sample(rng) >> (11 - shift));
  }
}

TEST(Frames, RunOnSurfacesOfAnyShape) {
  struct Size {
    int width, height;
  };
  for (const Size size :
       {Size{0, 0}, Size{1, 1}, Size{10, 10}, Size{44, 200}, Size{16384, 16}, Size{16, 16384}}) {
    SCOPED_TRACE(::testing::Message() << size.width << "x" << size.height);
    auto state = std::make_unique<AnalyzerState>();
    auto samples = std::make_unique<StereoSamples>();
    PixelSurface surface;
    ResizeSurface(surface, size.width, size.height);
    std::mt19937 rng(11);
    for (int frame = 0; frame < 40; ++frame) {
      if (frame == 20) ToggleColorMode(*state, surface);
      FillSwell(*samples, rng, frame);
      AnalyzeFrame(*state, *samples, surface);
    }
    EXPECT_GE(state->divisor, 1);
    EXPECT_EQ(40u, state->frameCounter);
  }
}

TEST(Frames, AllocateNothing) {
  auto state = std::make_unique<AnalyzerState>();
  auto samples = std::make_unique<StereoSamples>();
  PixelSurface surface;
  ResizeSurface(surface, 644, 131);
  std::mt19937 rng(12);
  AnalyzeFrame(*state, *samples, surface);  // tables of the transform are built once, here
  const long before = testing::allocationsOnThisThread;
  for (int frame = 0; frame < 200; ++frame) {
    if (frame == 100) ToggleColorMode(*state, surface);
    FillSwell(*samples, rng, frame);
    AnalyzeFrame(*state, *samples, surface);
  }
  EXPECT_EQ(before, testing::allocationsOnThisThread);
}

TEST(Frames, TheFrameCounterSaturates) {
  auto state = std::make_unique<AnalyzerState>();
  auto samples = std::make_unique<StereoSamples>();
  PixelSurface surface;
  ResizeSurface(surface, 644, 131);
  state->frameCounter = 0xFFFFFFFEu;
  AnalyzeFrame(*state, *samples, surface);
  AnalyzeFrame(*state, *samples, surface);
  EXPECT_EQ(0xFFFFFFFFu, state->frameCounter);
  // Counted past the calibration period: an overshooting bar no longer raises D.
  for (int i = 0; i < kBlockFrames; ++i) samples->left[i] = (i % 2) ? 30000 : -30000;
  AnalyzeFrame(*state, *samples, surface);
  EXPECT_EQ(1, state->divisor);
}

}  // namespace
}  // namespace kalvestrin
