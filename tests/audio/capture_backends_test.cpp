// The capture thread and its backends against a private PulseAudio daemon: which source is
// recorded, and ALSA's default device as the way in when the server is reached through ALSA.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "audio/capture_backends.h"
#include "audio/capture_thread.h"
#include "private_pulse.h"

namespace kalvestrin {
namespace {

using testing::LeftOnlyTone;
using testing::PrivatePulse;
using testing::TonePlayer;

constexpr auto kSoundArrives = std::chrono::seconds(20);  // only a limit against hanging

// Waits until a block of frames written from now on shows `wanted`.
bool RingShows(const CaptureRing& ring, const std::function<bool(const StereoSamples&)>& wanted) {
  auto samples = std::make_unique<StereoSamples>();
  const std::uint64_t from = ring.FramesWritten() + kBlockFrames;
  const auto deadline = std::chrono::steady_clock::now() + kSoundArrives;
  while (std::chrono::steady_clock::now() < deadline) {
    ring.TakeNewest(*samples);
    if (ring.FramesWritten() >= from && wanted(*samples)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
  }
  return false;
}

// A daemon with a second output, "second", beside the default one.
class TwoOutputs : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pulse_.Start());
    ASSERT_TRUE(pulse_.Pactl(
        "load-module module-null-sink sink_name=second rate=44100 channels=2 format=s16le"));
  }
  void TearDown() override { unsetenv("PULSE_SOURCE"); }

  // The name of the one source that this process records, or "" while there is none.
  std::string RecordedSource() const {
    std::string outputs, sources;
    if (!pulse_.Pactl("list short source-outputs", &outputs) ||
        !pulse_.Pactl("list short sources", &sources)) {
      return "";
    }
    std::istringstream outputLines(outputs);
    std::string index, sourceIndex;
    if (!(outputLines >> index >> sourceIndex)) return "";
    std::istringstream sourceLines(sources);
    for (std::string line; std::getline(sourceLines, line);) {
      std::istringstream fields(line);
      std::string i, name;
      if (fields >> i >> name && i == sourceIndex) return name;
    }
    return "";
  }

  bool Records(const std::string& source) const {
    const auto deadline = std::chrono::steady_clock::now() + kSoundArrives;
    while (std::chrono::steady_clock::now() < deadline) {
      if (RecordedSource() == source) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  PrivatePulse pulse_;
};

// Tones of two pitches, told apart by their sign changes in a block.
int Crossings(const StereoSamples& s) {
  int crossings = 0;
  for (int i = 1; i < kBlockFrames; ++i) crossings += (s.left[i - 1] < 0) != (s.left[i] < 0);
  return crossings;
}
bool HighTone(const StereoSamples& s) { return LeftOnlyTone(s) && Crossings(s) > 250; }  // 1 kHz: ~100

TEST_F(TwoOutputs, FollowsTheDefaultOutput) {
  // The server moves the player to each new default output; the old one falls silent.
  TonePlayer tone({"--left-only"});
  auto ring = std::make_unique<CaptureRing>();
  CaptureThread thread(*ring);
  ASSERT_TRUE(thread.WaitForFirstStream(std::chrono::seconds(10)));
  ASSERT_TRUE(Records("kalvestrin_out.monitor"));
  ASSERT_TRUE(RingShows(*ring, LeftOnlyTone));
  for (const char* output : {"second", "kalvestrin_out", "second"}) {
    SCOPED_TRACE(output);
    ASSERT_TRUE(pulse_.Pactl(std::string("set-default-sink ") + output));
    // Sound written after the switch: only the new output's monitor has it.
    EXPECT_TRUE(RingShows(*ring, LeftOnlyTone));
    EXPECT_TRUE(Records(output + std::string(".monitor")));
  }
}

TEST_F(TwoOutputs, PulseSourceChoosesTheSource) {
  TonePlayer low({"--left-only"});
  TonePlayer high({"--left-only", "--freq", "3000", "--sink", "second"});
  setenv("PULSE_SOURCE", "second.monitor", 1);
  auto ring = std::make_unique<CaptureRing>();
  CaptureThread thread(*ring);
  ASSERT_TRUE(thread.WaitForFirstStream(std::chrono::seconds(10)));
  EXPECT_TRUE(RingShows(*ring, HighTone));
  EXPECT_EQ("second.monitor", RecordedSource());
}

TEST(PulseCapture, AStalledServerLeavesSilenceUntilItGoesOn) {
  PrivatePulse pulse;
  ASSERT_TRUE(pulse.Start());
  TonePlayer tone({"--left-only"});
  auto ring = std::make_unique<CaptureRing>();
  CaptureThread thread(*ring);
  ASSERT_TRUE(thread.WaitForFirstStream(std::chrono::seconds(10)));
  ASSERT_TRUE(RingShows(*ring, LeftOnlyTone));
  ASSERT_TRUE(pulse.Signal(SIGSTOP));
  const bool fell = RingShows(*ring, testing::Silent);
  ASSERT_TRUE(pulse.Signal(SIGCONT));
  EXPECT_TRUE(fell);
  EXPECT_TRUE(RingShows(*ring, LeftOnlyTone));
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
