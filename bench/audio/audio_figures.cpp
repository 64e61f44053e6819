// Prints the capture's figures against a private PulseAudio daemon: the latency from a click
// written into the server's output to its arrival in the ring, the time to sound again after a
// restart of the server and after a change of the default output, and the capture thread's CPU
// time while music plays.
// Usage: kalvestrin_audio_figures [--clicks N] [--cpu-seconds S]
#include <pulse/error.h>
#include <pulse/simple.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio/capture_ring.h"
#include "audio/capture_thread.h"

namespace kalvestrin {
namespace {

using Clock = std::chrono::steady_clock;
const std::string kScripts = KALVESTRIN_SCRIPTS_DIR;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

bool Run(const std::string& command, std::string* out = nullptr) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return false;
  char buffer[256];
  std::string text;
  while (std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
  if (out) *out = text;
  return pclose(pipe) == 0;
}

struct Daemon {
  std::string dir;
  std::string server;
  bool Start() {
    std::string line;
    if (!Run(kScripts + "/pulse-start.sh '" + dir + "'", &line)) return false;
    line.erase(line.find_last_not_of('\n') + 1);
    server = line.substr(std::strlen("PULSE_SERVER="));
    setenv("PULSE_SERVER", server.c_str(), 1);
    return true;
  }
  void Stop() { Run(kScripts + "/pulse-stop.sh '" + dir + "'"); }
  bool Pactl(const std::string& args) { return Run("pactl " + args + " >/dev/null"); }
};

struct Player {
  pid_t pid = -1;
  explicit Player(const std::string& args) {
    pid = fork();
    if (pid == 0) {
      setpgid(0, 0);
      execl("/bin/sh", "sh", "-c", (kScripts + "/play-tone.sh " + args).c_str(), nullptr);
      _exit(127);
    }
    if (pid > 0) setpgid(pid, pid);
  }
  ~Player() {
    if (pid <= 0) return;
    kill(-pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
};

double Level(const std::int16_t* x, int from, int to) {
  double sum = 0;
  for (int i = from; i < to; ++i) sum += double(x[i]) * x[i];
  return std::sqrt(sum / (to - from));
}

// Polls the ring every half millisecond until `wanted`; the time it took, or a negative value.
double WaitFor(const CaptureRing& ring, const std::function<bool(const StereoSamples&)>& wanted,
               Clock::time_point since, std::chrono::seconds limit = std::chrono::seconds(20)) {
  auto samples = std::make_unique<StereoSamples>();
  while (Clock::now() - since < limit) {
    ring.TakeNewest(*samples);
    if (wanted(*samples)) return Ms(Clock::now() - since);
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  return -1;
}

bool Tone(const StereoSamples& s) { return Level(s.left, 0, kBlockFrames) > 3000; }
bool Silent(const StereoSamples& s) { return Level(s.left, 0, kBlockFrames) == 0; }

// Negative values are waits that ran out.
void Summary(const char* what, std::vector<double> ms) {
  const auto failed = std::count_if(ms.begin(), ms.end(), [](double v) { return v < 0; });
  ms.erase(std::remove_if(ms.begin(), ms.end(), [](double v) { return v < 0; }), ms.end());
  std::sort(ms.begin(), ms.end());
  if (ms.empty()) {
    std::printf("%s: no measurement\n", what);
  } else {
    std::printf("%s: median %.1f ms, worst %.1f ms, best %.1f ms (%zu)", what, ms[ms.size() / 2],
                ms.back(), ms.front(), ms.size());
  }
  if (failed) std::printf(", %ld without an answer within 20 s", static_cast<long>(failed));
  std::printf("\n");
}

void MeasureLatency(const CaptureRing& ring, int clicks) {
  static constexpr pa_sample_spec kSpec = {PA_SAMPLE_S16NE, 44100, 2};
  pa_buffer_attr attr;
  std::memset(&attr, 0xff, sizeof attr);
  attr.tlength = 441 * 4;  // 10 ms of playback buffer
  attr.minreq = 110 * 4;
  int error = 0;
  pa_simple* out = pa_simple_new(nullptr, "kalvestrin-figures", PA_STREAM_PLAYBACK, nullptr,
                                 "clicks", &kSpec, nullptr, &attr, &error);
  if (!out) {
    std::printf("latency: no playback stream (%s)\n", pa_strerror(error));
    return;
  }
  constexpr int kChunk = 110;  // 2.5 ms
  std::vector<std::int16_t> silence(2 * kChunk, 0), click(2 * kChunk, 20000);
  std::atomic<bool> stop{false};
  std::atomic<int> clickRequests{0};
  std::atomic<long long> clickWrittenNs{0};
  std::thread player([&] {
    int done = 0;
    while (!stop) {
      const bool now = clickRequests.load() > done;
      if (now) {
        ++done;
        clickWrittenNs = Clock::now().time_since_epoch().count();
      }
      pa_simple_write(out, (now ? click : silence).data(), 4 * kChunk, &error);
    }
  });
  // The click is the only loud thing in the newest frames: find it in the newest 10 ms.
  auto clickArrived = [](const StereoSamples& s) {
    return Level(s.left, kBlockFrames - 441, kBlockFrames) > 1000;
  };
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  std::vector<double> total;
  for (int i = 0; i < clicks; ++i) {
    clickRequests++;
    while (clickWrittenNs.load() == 0) std::this_thread::sleep_for(std::chrono::microseconds(50));
    const Clock::time_point written{Clock::duration(clickWrittenNs.exchange(0))};
    const double ms = WaitFor(ring, clickArrived, written, std::chrono::seconds(3));
    total.push_back(ms);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the click leaves the block
  }
  stop = true;
  player.join();
  pa_simple_free(out);
  // The player's own buffer (10 ms asked for) is part of these times.
  Summary("capture latency, click written into the server's output to the ring", total);
}

double WaitRunning(const CaptureThread& capture, Clock::time_point since) {
  while (Clock::now() - since < std::chrono::seconds(20)) {
    if (capture.StreamRunning()) return Ms(Clock::now() - since);
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  return -1;
}

void MeasureReconnection(Daemon& daemon, const CaptureRing& ring, const CaptureThread& capture) {
  std::vector<double> silence, running, back;
  for (int i = 0; i < 5; ++i) {
    auto tone = std::make_unique<Player>("--left-only");
    WaitFor(ring, Tone, Clock::now());
    const auto stopped = Clock::now();
    daemon.Stop();
    tone.reset();
    silence.push_back(WaitFor(ring, Silent, stopped));
    std::this_thread::sleep_for(std::chrono::milliseconds(300 * i));  // vary the retry phase
    if (!daemon.Start()) {
      std::printf("reconnection: the daemon did not start again\n");
      return;
    }
    const auto started = Clock::now();
    tone = std::make_unique<Player>("--left-only");
    running.push_back(WaitRunning(capture, started));
    back.push_back(WaitFor(ring, Tone, started));
  }
  Summary("server stopped -> silence in the ring", silence);
  Summary("server answering again -> capture stream running again", running);
  Summary("server answering again -> sound in the ring", back);

  // The server moves the player to each new default output, and the old output falls silent:
  // sound written after the change comes from the new output's monitor only.
  daemon.Pactl("load-module module-null-sink sink_name=second rate=44100 channels=2 format=s16le");
  Player tone("--left-only");
  WaitFor(ring, Tone, Clock::now());
  std::vector<double> follow;
  for (int i = 0; i < 10; ++i) {
    const auto changed = Clock::now();
    const std::uint64_t from = ring.FramesWritten() + kBlockFrames;
    daemon.Pactl(i % 2 ? "set-default-sink kalvestrin_out" : "set-default-sink second");
    follow.push_back(WaitFor(
        ring, [&](const StereoSamples& s) { return ring.FramesWritten() >= from && Tone(s); },
        changed));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  Summary("default output changed -> the new output's sound in the ring", follow);
}

double ProcessCpuSeconds() {
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}
double ThreadCpuSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

void MeasureCpu(const CaptureRing& ring, int seconds) {
  Player music("--music");
  WaitFor(ring, Tone, Clock::now());
  const double process = ProcessCpuSeconds(), self = ThreadCpuSeconds();
  const std::uint64_t frames = ring.FramesWritten();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  // This thread only sleeps: the rest of the process's CPU time is the capture thread's.
  const double used = (ProcessCpuSeconds() - process) - (ThreadCpuSeconds() - self);
  std::printf("capture thread CPU time over %d s of music: %.3f s (%.2f %% of one core), "
              "%.1f s of sound captured\n",
              seconds, used, 100.0 * used / seconds,
              double(ring.FramesWritten() - frames) / 44100.0);
}

}  // namespace
}  // namespace kalvestrin

int main(int argc, char** argv) {
  using namespace kalvestrin;
  int clicks = 20, cpuSeconds = 60;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--clicks") == 0) clicks = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--cpu-seconds") == 0) cpuSeconds = std::max(1, std::atoi(argv[i + 1]));
  }
  char pattern[] = "/tmp/kalvestrin-figures-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  Daemon daemon{std::string(pattern) + "/pulse", ""};
  if (!daemon.Start()) {
    std::fprintf(stderr, "could not start a private PulseAudio daemon\n");
    return 1;
  }
  int status = 0;
  {
    auto ring = std::make_unique<CaptureRing>();
    CaptureThread capture(*ring);
    if (!capture.WaitForFirstStream(std::chrono::seconds(5))) {
      std::fprintf(stderr, "no capture stream\n");
      status = 1;
    } else {
      MeasureLatency(*ring, clicks);
      MeasureReconnection(daemon, *ring, capture);
      MeasureCpu(*ring, cpuSeconds);
    }
  }
  daemon.Stop();
  std::filesystem::remove_all(pattern);
  return status;
}
