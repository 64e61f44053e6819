// The capture's backends and the way between them, polled as the ticks poll them, against
// private sound servers (PulseAudio, and PipeWire with its PulseAudio service): which source is
// recorded, following the default output, a restarted, stalled or hung server, and ALSA's
// default device (which here reaches the server through the ALSA plugins for PulseAudio).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "audio/alsa_capture.h"
#include "audio/sound_capture.h"
#include "private_pulse.h"

namespace kalvestrin {
namespace {

using testing::LeftOnlyTone;
using testing::PrivatePulse;
using testing::TonePlayer;

constexpr auto kSoundArrives = std::chrono::seconds(20);  // only a limit against hanging
constexpr auto kTick = std::chrono::milliseconds(15);

// Ticks `poll` every 15 ms until a block of frames written from now on shows `wanted`.
bool RingShows(const CaptureRing& ring, const std::function<void()>& poll,
               const std::function<bool(const StereoSamples&)>& wanted,
               std::chrono::seconds limit = kSoundArrives) {
  auto samples = std::make_unique<StereoSamples>();
  const std::uint64_t from = ring.FramesWritten() + kBlockFrames;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    poll();
    ring.TakeNewest(*samples);
    if (ring.FramesWritten() >= from && wanted(*samples)) return true;
    std::this_thread::sleep_for(kTick);
  }
  return false;
}

struct Capture {
  std::unique_ptr<CaptureRing> ring = std::make_unique<CaptureRing>();
  SoundCapture capture{*ring, "default"};
  Capture() { capture.Start(); }
  bool Shows(const std::function<bool(const StereoSamples&)>& wanted,
             std::chrono::seconds limit = kSoundArrives) {
    return RingShows(*ring, [this] { capture.Poll(); }, wanted, limit);
  }
};

// A server with a second output, "second", beside the default one.
class TwoOutputs : public ::testing::TestWithParam<PrivatePulse::Kind> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pulse_.Start());
    ASSERT_TRUE(pulse_.Pactl(
        "load-module module-null-sink sink_name=second rate=44100 channels=2 format=s16le",
        &secondModule_));
    while (!secondModule_.empty() && secondModule_.back() == '\n') secondModule_.pop_back();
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

  PrivatePulse pulse_{GetParam()};
  std::string secondModule_;  // the index of the module that made "second"
};

// Tones of two pitches, told apart by their sign changes in a block.
int Crossings(const StereoSamples& s) {
  int crossings = 0;
  for (int i = 1; i < kBlockFrames; ++i) crossings += (s.left[i - 1] < 0) != (s.left[i] < 0);
  return crossings;
}
bool HighTone(const StereoSamples& s) { return LeftOnlyTone(s) && Crossings(s) > 250; }  // 1 kHz: ~100

TEST_P(TwoOutputs, FollowsTheDefaultOutput) {
  Capture c;
  {
    TonePlayer tone({"--left-only"});
    ASSERT_TRUE(c.Shows(LeftOnlyTone));
    EXPECT_TRUE(c.capture.Running());
    EXPECT_EQ("kalvestrin_out.monitor", RecordedSource());
  }
  for (const char* output : {"second", "kalvestrin_out", "second"}) {
    SCOPED_TRACE(output);
    // Only the new default output plays: servers may move players to it as well.
    TonePlayer tone({"--left-only", "--sink", output});
    ASSERT_TRUE(pulse_.Pactl(std::string("set-default-sink ") + output));
    std::string recorded;
    EXPECT_TRUE(c.Shows([&](const StereoSamples& s) {
      recorded = RecordedSource();
      return LeftOnlyTone(s) && recorded == output + std::string(".monitor");
    })) << "recording " << recorded << ", " << (c.capture.Running() ? "running" : "not running")
       << [&] {
            std::string outputs, sink;
            pulse_.Pactl("list source-outputs", &outputs);
            pulse_.Pactl("get-default-sink", &sink);
            return "\ndefault " + sink + outputs;
          }();
  }
}

TEST_P(TwoOutputs, PulseSourceChoosesTheSource) {
  TonePlayer low({"--left-only"});
  TonePlayer high({"--left-only", "--freq", "3000", "--sink", "second"});
  setenv("PULSE_SOURCE", "second.monitor", 1);
  Capture c;
  EXPECT_TRUE(c.Shows(HighTone));
  EXPECT_EQ("second.monitor", RecordedSource());
}

TEST_P(TwoOutputs, ALostSourceGivesWayToTheDefaultOutputAtOnce) {
  ASSERT_TRUE(pulse_.Pactl("set-default-sink second"));
  Capture c;
  {
    TonePlayer tone({"--left-only", "--sink", "second"});
    ASSERT_TRUE(c.Shows(LeftOnlyTone));
    ASSERT_EQ("second.monitor", RecordedSource());
  }
  TonePlayer tone({"--left-only", "--sink", "kalvestrin_out"});
  // Unloading the output ends our stream; the server's default falls back to the first one.
  ASSERT_TRUE(pulse_.Pactl("unload-module " + secondModule_));
  EXPECT_TRUE(c.Shows([&](const StereoSamples& s) {
    return LeftOnlyTone(s) && RecordedSource() == "kalvestrin_out.monitor";
  }));
}

INSTANTIATE_TEST_SUITE_P(Servers, TwoOutputs,
                         ::testing::Values(PrivatePulse::Kind::kPulseAudio,
                                           PrivatePulse::Kind::kPipeWire),
                         testing::KindName);

class Server : public ::testing::TestWithParam<PrivatePulse::Kind> {};

TEST_P(Server, SoundComesBackAfterARestart) {
  PrivatePulse server(GetParam());
  ASSERT_TRUE(server.Start());
  Capture c;
  {
    TonePlayer tone({"--left-only"});
    ASSERT_TRUE(c.Shows(LeftOnlyTone));
  }
  for (int restart = 0; restart < 2; ++restart) {
    SCOPED_TRACE(restart);
    ASSERT_TRUE(server.Restart());
    TonePlayer tone({"--left-only"});
    EXPECT_TRUE(c.Shows(LeftOnlyTone));
  }
}

INSTANTIATE_TEST_SUITE_P(Servers, Server,
                         ::testing::Values(PrivatePulse::Kind::kPulseAudio,
                                           PrivatePulse::Kind::kPipeWire),
                         testing::KindName);

TEST(PulseCapture, AStalledServerLeavesSilenceUntilItGoesOn) {
  PrivatePulse pulse;
  ASSERT_TRUE(pulse.Start());
  TonePlayer tone({"--left-only"});
  Capture c;
  ASSERT_TRUE(c.Shows(LeftOnlyTone));
  ASSERT_TRUE(pulse.Signal(SIGSTOP));
  const bool fell = c.Shows(testing::Silent);
  ASSERT_TRUE(pulse.Signal(SIGCONT));
  EXPECT_TRUE(fell);
  EXPECT_TRUE(c.Shows(LeftOnlyTone));
}

TEST(SoundCapture, AServerHungFromTheStartHoldsUpNoPollAndIsUsedOnceItGoesOn) {
  PrivatePulse pulse;
  ASSERT_TRUE(pulse.Start());
  TonePlayer tone({"--left-only"});
  ASSERT_TRUE(pulse.Signal(SIGSTOP));
  {
    Capture c;
    // Through the server's answer timeout and a try of ALSA's default device, which reaches
    // the same hung server; each poll returns (a call that waited would hang the test).
    const bool sound = c.Shows(LeftOnlyTone, std::chrono::seconds(4));
    EXPECT_FALSE(sound);
    EXPECT_FALSE(c.capture.Running());
    ASSERT_TRUE(pulse.Signal(SIGCONT));
    EXPECT_TRUE(c.Shows(LeftOnlyTone));
  }
  pulse.Signal(SIGCONT);
}

TEST(AlsaCapture, RecordsTheDefaultDevice) {
  PrivatePulse pulse;
  ASSERT_TRUE(pulse.Start());
  TonePlayer tone({"--left-only"});
  auto ring = std::make_unique<CaptureRing>();
  CaptureSession session(*ring);
  AlsaCapture alsa(session);
  ASSERT_TRUE(alsa.Open("default"));
  AlsaCapture::Status status = AlsaCapture::Status::kOpening;
  EXPECT_TRUE(RingShows(*ring, [&] { status = alsa.Poll(); }, LeftOnlyTone));
  EXPECT_EQ(AlsaCapture::Status::kRunning, status);
}

TEST(AlsaCapture, AMissingDeviceFails) {
  auto ring = std::make_unique<CaptureRing>();
  CaptureSession session(*ring);
  AlsaCapture alsa(session);
  ASSERT_TRUE(alsa.Open("no_such_device_of_kalvestrin"));
  AlsaCapture::Status status = AlsaCapture::Status::kOpening;
  const auto deadline = std::chrono::steady_clock::now() + kSoundArrives;
  while (status == AlsaCapture::Status::kOpening && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(kTick);
    status = alsa.Poll();
  }
  EXPECT_EQ(AlsaCapture::Status::kFailed, status);
  alsa.Close();
  EXPECT_TRUE(alsa.Open("no_such_device_of_kalvestrin"));  // a new try may follow
}

}  // namespace
}  // namespace kalvestrin
