// The program's capture, end to end, against a private PulseAudio daemon: what the computer plays
// reaches the tick's samples, and the capture outlives the server.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "audio/capture_stream.h"
#include "private_pulse.h"
#include "tests/counting_allocator.h"

namespace kalvestrin {
namespace {

using testing::LeftOnlyTone;
using testing::PrivatePulse;
using testing::Silent;
using testing::TonePlayer;

// Generous, so that a slow machine only waits longer; they are no measure of speed.
constexpr auto kSoundArrives = std::chrono::seconds(20);

struct Display {
  std::unique_ptr<AnalyzerState> state = std::make_unique<AnalyzerState>();
  std::unique_ptr<StereoSamples> samples = std::make_unique<StereoSamples>();
  PixelSurface surface;
  Display() { ResizeSurface(surface, 644, 131); }

  // Ticks every 15 ms, as the window's timer does, until the samples show `wanted`.
  bool TickUntil(const std::function<bool(const StereoSamples&)>& wanted,
                 std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      CaptureTick(*state, *samples, surface);
      if (wanted(*samples)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
    return false;
  }

  // Whether any bar is lit in the left or in the right half of the surface.
  bool LitIn(int fromX, int toX) const {
    for (int y = 0; y < surface.height; ++y) {
      for (int x = fromX; x < toX; ++x) {
        if ((PixelAt(surface, x, y) & 0xFFFFFFu) != 0) return true;
      }
    }
    return false;
  }
};

TEST(CaptureStream, ShowsWhatIsPlayedAndOutlivesTheServer) {
  PrivatePulse pulse;
  ASSERT_TRUE(pulse.Start());
  auto tone = std::make_unique<TonePlayer>(std::vector<std::string>{"--left-only"});
  ASSERT_TRUE(tone->ok());
  // Nothing waits for the server: the ticks connect.
  EXPECT_FALSE(OpenCaptureStream());

  Display display;
  ASSERT_TRUE(display.TickUntil(LeftOnlyTone, kSoundArrives));
  EXPECT_TRUE(OpenCaptureStream());  // a later call only answers
  // The 1 kHz tone lights bars on the left half only.
  EXPECT_TRUE(display.LitIn(0, display.surface.width / 2));
  EXPECT_FALSE(display.LitIn(display.surface.width / 2, display.surface.width));

  // While sound streams in, ticks allocate nothing.
  const long before = testing::allocationsOnThisThread;
  ASSERT_FALSE(display.TickUntil(testing::Silent, std::chrono::seconds(1)));
  EXPECT_EQ(before, testing::allocationsOnThisThread);

  // The server goes away: the sound falls silent and the ticks go on.
  pulse.Stop();
  tone.reset();
  ASSERT_TRUE(display.TickUntil(Silent, kSoundArrives));
  const std::uint32_t frames = display.state->frameCounter;
  ASSERT_FALSE(display.TickUntil([](const StereoSamples& s) { return !Silent(s); },
                                 std::chrono::seconds(1)));
  EXPECT_GT(display.state->frameCounter, frames);

  // It comes back: so does the sound.
  ASSERT_TRUE(pulse.Start());
  tone = std::make_unique<TonePlayer>(std::vector<std::string>{"--left-only"});
  EXPECT_TRUE(display.TickUntil(LeftOnlyTone, kSoundArrives));
}

}  // namespace
}  // namespace kalvestrin
