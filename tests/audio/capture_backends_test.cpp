// The capture thread and its backends against a private PulseAudio daemon: which source is
// recorded, and ALSA's default device as the way in when the server is reached through ALSA.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

#include "audio/capture_backends.h"
#include "audio/capture_thread.h"
#include "private_pulse.h"

namespace kalvestrin {
namespace {

using testing::LeftOnlyTone;
using testing::PrivatePulse;
using testing::RightOnlyTone;
using testing::TonePlayer;

constexpr auto kSoundArrives = std::chrono::seconds(20);  // only a limit against hanging

bool RingShows(const CaptureRing& ring, const std::function<bool(const StereoSamples&)>& wanted) {
  auto samples = std::make_unique<StereoSamples>();
  const auto deadline = std::chrono::steady_clock::now() + kSoundArrives;
  while (std::chrono::steady_clock::now() < deadline) {
    ring.TakeNewest(*samples);
    if (wanted(*samples)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
  }
  return false;
}

// A daemon with two outputs: the default one plays a left-only tone, "second" a right-only one.
class TwoOutputs : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pulse_.Start());
    ASSERT_TRUE(pulse_.Pactl(
        "load-module module-null-sink sink_name=second rate=44100 channels=2 format=s16le"));
    first_ = std::make_unique<TonePlayer>(std::vector<std::string>{"--left-only"});
    second_ = std::make_unique<TonePlayer>(
        std::vector<std::string>{"--left-only", "--freq", "3000", "--sink", "second"});
  }
  void TearDown() override { unsetenv("PULSE_SOURCE"); }

  PrivatePulse pulse_;
  std::unique_ptr<TonePlayer> first_;
  std::unique_ptr<TonePlayer> second_;
};

// The second output's tone, told apart from the first's by its pitch: more sign changes.
bool HighTone(const StereoSamples& s) {
  int crossings = 0;
  for (int i = 1; i < kBlockFrames; ++i) crossings += (s.left[i - 1] < 0) != (s.left[i] < 0);
  return LeftOnlyTone(s) && crossings > 250;  // 3 kHz: about 300 in a block; 1 kHz: about 100
}
bool LowTone(const StereoSamples& s) {
  int crossings = 0;
  for (int i = 1; i < kBlockFrames; ++i) crossings += (s.left[i - 1] < 0) != (s.left[i] < 0);
  return LeftOnlyTone(s) && crossings < 150;
}

TEST_F(TwoOutputs, FollowsTheDefaultOutput) {
  auto ring = std::make_unique<CaptureRing>();
  CaptureThread thread(*ring);
  ASSERT_TRUE(thread.WaitForFirstStream(std::chrono::seconds(10)));
  ASSERT_TRUE(RingShows(*ring, LowTone));
  ASSERT_TRUE(pulse_.Pactl("set-default-sink second"));
  EXPECT_TRUE(RingShows(*ring, HighTone));
  ASSERT_TRUE(pulse_.Pactl("set-default-sink kalvestrin_out"));
  EXPECT_TRUE(RingShows(*ring, LowTone));
}

TEST_F(TwoOutputs, PulseSourceChoosesTheSource) {
  setenv("PULSE_SOURCE", "second.monitor", 1);
  auto ring = std::make_unique<CaptureRing>();
  CaptureThread thread(*ring);
  ASSERT_TRUE(thread.WaitForFirstStream(std::chrono::seconds(10)));
  EXPECT_TRUE(RingShows(*ring, HighTone));
}

TEST(AlsaCapture, RecordsTheDefaultDevice) {
  // Here ALSA's default device is the sound server, through the ALSA plugins for PulseAudio,
  // so this reaches the server's default source: the null output's monitor.
  PrivatePulse pulse;
  ASSERT_TRUE(pulse.Start());
  TonePlayer tone({"--left-only"});
  auto ring = std::make_unique<CaptureRing>();
  std::atomic<bool> stop{false};
  std::atomic<bool> running{false};
  CaptureSession session(*ring, stop, [&] { running = true; });
  std::atomic<bool> ran{false};
  std::thread capture([&] { ran = RunAlsaCapture(session, "default"); });
  const bool shown = RingShows(*ring, LeftOnlyTone);
  stop = true;
  capture.join();
  EXPECT_TRUE(shown);
  EXPECT_TRUE(running);
  EXPECT_TRUE(ran);
}

TEST(AlsaCapture, AMissingDeviceDoesNotRun) {
  auto ring = std::make_unique<CaptureRing>();
  std::atomic<bool> stop{false};
  bool running = false;
  CaptureSession session(*ring, stop, [&] { running = true; });
  EXPECT_FALSE(RunAlsaCapture(session, "no_such_device_of_kalvestrin"));
  EXPECT_FALSE(running);
}

}  // namespace
}  // namespace kalvestrin
