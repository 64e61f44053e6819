// The capture where nothing answers: no sound server, no sound card.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "audio/capture_stream.h"
#include "test_dir.h"
#include "tests/counting_allocator.h"


namespace kalvestrin {
namespace {

TEST(CaptureOffline, TicksAnalyseSilenceWhenNothingAnswers) {
  testing::TestDir dir;
  ASSERT_TRUE(dir.ok());
  const std::string empty = dir.File("empty.conf");
  testing::WriteText(empty, "");
  setenv("ALSA_CONFIG_PATH", empty.c_str(), 1);
  setenv("PULSE_SERVER", ("unix:" + dir.File("no-server")).c_str(), 1);

  EXPECT_FALSE(OpenCaptureStream());
  EXPECT_FALSE(OpenCaptureStream());

  auto state = std::make_unique<AnalyzerState>();
  auto samples = std::make_unique<StereoSamples>();
  PixelSurface surface;
  ResizeSurface(surface, 644, 131);
  CaptureTick(*state, *samples, surface);  // the transform's tables are made once, here
  // Across retries of the server and of ALSA, ticks go on, see silence and allocate nothing.
  const long before = testing::allocationsOnThisThread;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
  int ticks = 0;
  while (std::chrono::steady_clock::now() < end) {
    std::fill(std::begin(samples->left), std::end(samples->left), 1);
    CaptureTick(*state, *samples, surface);
    ++ticks;
    for (int i = 0; i < kBlockFrames; ++i) {
      ASSERT_EQ(0, samples->left[i]);
      ASSERT_EQ(0, samples->right[i]);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
  }
  EXPECT_EQ(before, testing::allocationsOnThisThread);
  EXPECT_EQ(static_cast<std::uint32_t>(ticks + 1), state->frameCounter);
  for (int y = 0; y < surface.height; ++y) {
    for (int x = 0; x < surface.width; ++x) ASSERT_EQ(0u, PixelAt(surface, x, y) & 0xFFFFFFu);
  }
}

}  // namespace
}  // namespace kalvestrin
