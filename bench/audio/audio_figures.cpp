// Prints the capture's figures against a private sound server (PulseAudio, or PipeWire with its
// PulseAudio service), with the capture polled once per 15 ms tick as the program polls it: the
// time from a click written into the server's output to the first tick whose analysed block
// holds it; what our stream costs the server (its CPU and wake-ups, against the same music with
// no recorder); the ticks' own CPU; and the time to sound again after the server restarts and
// after a change of the default output.
// Usage: kalvestrin_audio_figures [--server pulseaudio|pipewire] [--fragment FRAMES]
//                                 [--clicks N] [--seconds S]
#include <getopt.h>
#include <pulse/error.h>
#include <pulse/simple.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "audio/sound_capture.h"

namespace kalvestrin {
namespace {

using Clock = std::chrono::steady_clock;
const std::string kScripts = KALVESTRIN_SCRIPTS_DIR;
constexpr auto kTick = std::chrono::milliseconds(15);

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Runs a shell command to its end and gathers what it prints. True only when the command exits
// with status 0; `out` is filled even when it fails, as long as the pipe could be opened.
bool Run(const std::string& command, std::string* out = nullptr) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return false;
  char buffer[256];
  std::string text;
  while (std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
  if (out) *out = text;
  return pclose(pipe) == 0;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A private server: pulse-start.sh or pipewire-start.sh under `dir`.
struct Server {
  bool pipewire = false;
  std::string dir;

  bool Start() {
    std::string out;
    const std::string script = pipewire ? "/pipewire-start.sh '" : "/pulse-start.sh '";
    if (!Run(kScripts + script + dir + "'", &out)) return false;
    return Export(out);
  }
  // The directory identifies the server to the stop script, so it has to exist until this has run.
  void Stop() { Run(kScripts + (pipewire ? "/pipewire-stop.sh '" : "/pulse-stop.sh '") + dir + "'"); }
  // The server's end that clients talk to goes away and comes back.
  bool Restart() {
    // PulseAudio is stopped and started whole, while for PipeWire the start script does the
    // restart by itself. Both ways end in Export(), so that clients find the server that came
    // back.
    if (!pipewire) {
      Stop();
      return Start();
    }
    std::string out;
    return Run(kScripts + "/pipewire-start.sh --restart-pulse '" + dir + "'", &out) &&
           Export(out);
  }
  // Takes the server's address from the last "PULSE_SERVER=" in the script's output and puts it
  // into this process's environment, where the PulseAudio client library and the child processes
  // started later find it. False when the script printed no such key.
  bool Export(const std::string& out) {
    const std::string key = "PULSE_SERVER=";
    const auto at = out.rfind(key);
    if (at == std::string::npos) return false;
    std::string server = out.substr(at + key.size());
    // Cuts the newlines at the end. If there is nothing but newlines, npos + 1 wraps to 0 and the
    // whole string goes.
    server.erase(server.find_last_not_of('\n') + 1);
    setenv("PULSE_SERVER", server.c_str(), 1);
    return true;
  }
  bool Pactl(const std::string& args) { return Run("pactl " + args + " >/dev/null 2>&1"); }

  // The pid files are read anew at each call, as a restart changes the numbers. A file that is
  // missing or doesn't begin with a number adds nothing to the list.
  std::vector<int> Pids() const {
    std::vector<int> pids;
    const std::vector<std::string> files =
        pipewire ? std::vector<std::string>{"pipewire.pid", "wireplumber.pid", "pipewire-pulse.pid"}
                 : std::vector<std::string>{"pid"};
    for (const std::string& f : files) {
      const std::string text = ReadFile(dir + "/" + f);
      int pid = 0;
      if (std::from_chars(text.data(), text.data() + text.size(), pid).ec == std::errc()) {
        pids.push_back(pid);
      }
    }
    return pids;
  }
};

// CPU seconds and voluntary context switches of processes, all threads.
struct Usage {
  double cpu = 0;
  long wakeups = 0;
};
// Both figures count from the start of each process, so callers take two readings and use the
// difference. A process whose stat can't be read is left out of the sum.
Usage Measure(const std::vector<int>& pids) {
  Usage usage;
  const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
  for (int pid : pids) {
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    // The process name stands in parentheses and may itself hold spaces or a ')', so the fields
    // are counted from the last one. The text at close + 2 is field 3; fields 14 and 15 are the
    // user and system time in clock ticks, summed over the threads.
    const auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    double utime = 0, stime = 0;
    for (int i = 3; fields >> field; ++i) {
      if (i == 14) utime = std::atof(field.c_str());
      if (i == 15) {
        stime = std::atof(field.c_str());
        break;
      }
    }
    usage.cpu += (utime + stime) / tick;
    std::error_code ignored;
    // Unlike the CPU time, the switches in a status file belong to one thread, so each thread's
    // file is read and added up.
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ignored)) {
      std::istringstream status(ReadFile(task.path().string() + "/status"));
      for (std::string line; std::getline(status, line);) {
        // The match must be at the start of the line, which keeps out
        // "nonvoluntary_ctxt_switches:". The key is 24 characters long, so the number is read from
        // there.
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) usage.wakeups += std::atol(line.c_str() + 24);
      }
    }
  }
  return usage;
}

// Sound from play-tone.sh for as long as the object lives: the constructor starts the script in a
// child process and the destructor ends it.
struct Player {
  pid_t pid = -1;
  explicit Player(const std::string& args) {
    pid = fork();
    if (pid == 0) {
      // The child gets a process group of its own, which the destructor needs to reach the shell
      // and whatever it started. Parent and child both set it, so the group is there whichever of
      // them runs first.
      setpgid(0, 0);
      execl("/bin/sh", "sh", "-c", (kScripts + "/play-tone.sh " + args + " 2>/dev/null").c_str(),
            nullptr);
      _exit(127);
    }
    if (pid > 0) setpgid(pid, pid);
  }
  ~Player() {
    if (pid <= 0) return;
    // The minus sends the signal to the whole group; waitpid then collects the shell, so no zombie
    // stays behind.
    kill(-pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
};

// The program's capture and its ticks.
struct Ticks {
  std::unique_ptr<CaptureRing> ring = std::make_unique<CaptureRing>();
  std::unique_ptr<StereoSamples> block = std::make_unique<StereoSamples>();
  // Declared after the ring that it is given, so it is built later and destroyed earlier than the
  // ring.
  SoundCapture capture;
  Clock::time_point next = Clock::now();
  explicit Ticks(std::size_t fragment) : capture(*ring, "default", fragment) { capture.Start(); }

  // Ticks until `done` says so or `limit` passes; the time that took, or -1.
  double Until(const std::function<bool(const StereoSamples&)>& done, Clock::time_point since,
               std::chrono::seconds limit = std::chrono::seconds(20)) {
    while (Clock::now() - since < limit) {
      // Each tick is set 15 ms after the one before and not after now, so the work in a tick
      // doesn't stretch the pace. After a pause `next` lies in the past and the missed ticks run
      // without sleeping: about ten of them after 150 ms.
      next += kTick;
      std::this_thread::sleep_until(next);
      capture.Poll();
      ring->TakeNewest(*block);
      if (done(*block)) return Ms(Clock::now() - since);
    }
    return -1;
  }
  void For(Clock::duration d) {
    const auto end = Clock::now() + d;
    Until([end](const StereoSamples&) { return Clock::now() >= end; }, Clock::now());
  }
};

int Peak(const StereoSamples& s) {
  int peak = 0;
  // Widened to int, so that -32768 has an absolute value. Only the left channel counts.
  for (int i = 0; i < kBlockFrames; ++i) peak = std::max(peak, std::abs(int{s.left[i]}));
  return peak;
}
bool Tone(const StereoSamples& s) { return Peak(s) > 3000; }

void Summary(const char* what, std::vector<double> ms) {
  // A negative entry is the -1 with which Until() reports a timeout. Those are counted apart and
  // kept out of the median, the worst and the best.
  const auto failed = std::count_if(ms.begin(), ms.end(), [](double v) { return v < 0; });
  ms.erase(std::remove_if(ms.begin(), ms.end(), [](double v) { return v < 0; }), ms.end());
  std::sort(ms.begin(), ms.end());
  if (ms.empty()) {
    std::printf("%-58s no measurement", what);
  } else {
    // With an even count this takes the upper of the two middle values: for 20 entries, the
    // eleventh.
    std::printf("%-58s median %7.1f ms, worst %7.1f, best %7.1f (%zu)", what, ms[ms.size() / 2],
                ms.back(), ms.front(), ms.size());
  }
  if (failed) std::printf(", %ld without an answer", static_cast<long>(failed));
  std::printf("\n");
}

void MeasureClicks(Ticks& ticks, int clicks) {
  static constexpr pa_sample_spec kSpec = {PA_SAMPLE_S16NE, 44100, 2};
  pa_buffer_attr attr;
  // All bits set is (uint32_t)-1, which leaves a field to the server's choice; only the two fields
  // below ask for something. A frame has 4 bytes, two channels of 16 bits, so 441 frames are 1764
  // bytes.
  std::memset(&attr, 0xff, sizeof attr);
  attr.tlength = 441 * 4;  // 10 ms of playback buffer
  attr.minreq = 110 * 4;
  int error = 0;
  pa_simple* out = pa_simple_new(nullptr, "kalvestrin-figures", PA_STREAM_PLAYBACK, nullptr,
                                 "clicks", &kSpec, nullptr, &attr, &error);
  if (!out) {
    std::printf("clicks: no playback stream (%s)\n", pa_strerror(error));
    return;
  }
  constexpr int kChunk = 110;  // 2.5 ms
  // A click is one chunk held at 20000 on both channels, twice the 10000 that the wait below looks
  // for.
  std::vector<std::int16_t> silence(2 * kChunk, 0), click(2 * kChunk, 20000);
  std::atomic<bool> stop{false};
  std::atomic<int> requests{0};
  std::atomic<long long> writtenNs{0};
  // Feeds the output without a break, paced by pa_simple_write, which blocks while the buffer is
  // full. When `requests` is ahead of `done`, one chunk of silence gives way to a click. The time
  // is noted before the write, so a wait inside it counts as latency.
  std::thread player([&] {
    int done = 0;
    while (!stop) {
      const bool now = requests.load() > done;
      if (now) {
        ++done;
        writtenNs = Clock::now().time_since_epoch().count();
      }
      pa_simple_write(out, (now ? click : silence).data(), 4 * kChunk, &error);
    }
  });
  ticks.For(std::chrono::milliseconds(500));
  std::vector<double> latency;
  for (int i = 0; i < clicks; ++i) {
    requests++;
    while (writtenNs.load() == 0) std::this_thread::sleep_for(std::chrono::microseconds(50));
    // Zero in writtenNs means that the player has not yet taken up the request. The exchange
    // fetches the time and puts the zero back for the next click.
    const Clock::time_point written{Clock::duration(writtenNs.exchange(0))};
    latency.push_back(
        ticks.Until([](const StereoSamples& s) { return Peak(s) > 10000; }, written,
                    std::chrono::seconds(3)));
    // The click leaves the block; the next one lands at another phase of the ticks.
    ticks.For(std::chrono::milliseconds(300 + 7 * i % 15));
  }
  stop = true;
  // The thread must be out of pa_simple_write before the stream is freed.
  player.join();
  pa_simple_free(out);
  Summary("click written into the output -> in the block at a tick", latency);
}

// Measures the server twice under the same music, first with no recorder and then with our stream,
// and prints the difference as the stream's cost.
void MeasureCost(Server& server, std::size_t fragment, int seconds) {
  const auto window = std::chrono::seconds(seconds);
  Player music("--music");
  std::this_thread::sleep_for(std::chrono::seconds(2));
  Usage a = Measure(server.Pids());
  std::this_thread::sleep_for(window);
  Usage b = Measure(server.Pids());
  // CPU seconds per second are a share of one core: 0.4 s used in 20 s is 0.02, printed as 2 %.
  const double idleCpu = (b.cpu - a.cpu) / seconds, idleWake = double(b.wakeups - a.wakeups) / seconds;

  Ticks ticks(fragment);
  // Waits until the music is in the block, so that connecting is not counted as running cost.
  ticks.Until(Tone, Clock::now());
  ticks.For(std::chrono::seconds(1));
  timespec t0;
  // This clock advances only while this thread runs, so the sleep between ticks adds nothing.
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t0);
  a = Measure(server.Pids());
  ticks.For(window);
  b = Measure(server.Pids());
  timespec t1;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t1);
  const double tickCpu = (t1.tv_sec - t0.tv_sec) + (t1.tv_nsec - t0.tv_nsec) / 1e9;
  const double cpu = (b.cpu - a.cpu) / seconds, wake = double(b.wakeups - a.wakeups) / seconds;
  std::printf("server with music, no recorder:    %5.2f %% of a core, %6.1f wake-ups/s\n",
              100 * idleCpu, idleWake);
  std::printf("server with music and our stream:  %5.2f %% of a core, %6.1f wake-ups/s "
              "(ours: %+.2f %%, %+.1f/s)\n",
              100 * cpu, wake, 100 * (cpu - idleCpu), wake - idleWake);
  std::printf("the ticks' capture work:           %5.2f %% of a core\n", 100 * tickCpu / seconds);
}

void MeasureReconnection(Server& server, std::size_t fragment) {
  Ticks ticks(fragment);
  std::vector<double> silence, back;
  for (int i = 0; i < 4; ++i) {
    auto tone = std::make_unique<Player>("--left-only");
    ticks.Until(Tone, Clock::now());
    // The clock starts before the player and the server go, so the result includes the restart
    // itself and the start of the new player.
    const auto restarted = Clock::now();
    tone.reset();
    if (!server.Restart()) {
      std::printf("reconnection: the server did not start again\n");
      return;
    }
    tone = std::make_unique<Player>("--left-only");
    back.push_back(ticks.Until(Tone, restarted));
    ticks.For(std::chrono::milliseconds(200 * i));  // another phase of the retries
  }
  Summary("server restarted -> sound in the block", back);

  // Each output plays a tone of its own pitch, told apart by the sign changes in a block. On
  // PipeWire, WirePlumber moves every player to a new default output, so there only the new
  // default plays, from the moment of the change.
  server.Pactl("load-module module-null-sink sink_name=second rate=44100 channels=2 format=s16le");
  std::unique_ptr<Player> low, high;
  if (!server.pipewire) {
    low = std::make_unique<Player>("--left-only --freq 1000 --sink kalvestrin_out");
    high = std::make_unique<Player>("--left-only --freq 3000 --sink second");
    ticks.For(std::chrono::seconds(3));  // a new player's sound takes a while to arrive
  }
  // A tone of f Hz changes sign 2 f times a second. Over 2048 frames at 44100 Hz that is about 93
  // times for 1000 Hz and 279 times for 3000 Hz, on either side of the 200 used below.
  auto crossings = [](const StereoSamples& s) {
    int n = 0;
    for (int i = 1; i < kBlockFrames; ++i) n += (s.left[i - 1] < 0) != (s.left[i] < 0);
    return n;
  };
  std::vector<double> follow;
  for (int i = 0; i < 6; ++i) {
    // The rounds alternate between the two outputs, so each one after the first moves away from
    // the output chosen before it.
    const bool toSecond = i % 2 == 0;
    const char* output = toSecond ? "second" : "kalvestrin_out";
    std::unique_ptr<Player> only;
    if (server.pipewire) only = std::make_unique<Player>(std::string("--left-only --sink ") + output);
    const auto changed = Clock::now();
    // Once this many frames are written, a whole block has come in since the change, and no frame
    // that was in the ring at that moment can pass for the new output's sound.
    const std::uint64_t from = ticks.ring->FramesWritten() + kBlockFrames;
    server.Pactl(std::string("set-default-sink ") + output);
    follow.push_back(ticks.Until(
        [&](const StereoSamples& s) {
          if (ticks.ring->FramesWritten() < from || !Tone(s)) return false;
          // Where both players sound all the time, the pitch must match the chosen output: many
          // crossings for "second", few for the other.
          return server.pipewire || (crossings(s) > 200) == toSecond;
        },
        changed));
    ticks.For(std::chrono::milliseconds(300));
  }
  Summary("default output changed -> the new output's sound", follow);
}

int Main(int argc, char** argv) {
  bool pipewire = false;
  std::size_t fragment = kPulseFragmentFrames;
  int clicks = 20, seconds = 20;
  static const option kOptions[] = {{"server", required_argument, nullptr, 's'},
                                    {"fragment", required_argument, nullptr, 'f'},
                                    {"clicks", required_argument, nullptr, 'c'},
                                    {"seconds", required_argument, nullptr, 't'},
                                    {nullptr, 0, nullptr, 0}};
  for (int opt; (opt = getopt_long(argc, argv, "", kOptions, nullptr)) != -1;) {
    const char* v = optarg;
    switch (opt) {
      case 's':
        pipewire = std::strcmp(v, "pipewire") == 0;
        break;
      case 'f':
        // atoi gives 0 for text that is no number, so such a value ends at the lower bound, here
        // 64 frames.
        fragment = std::max(64, std::atoi(v));
        break;
      case 'c':
        clicks = std::max(1, std::atoi(v));
        break;
      case 't':
        seconds = std::max(1, std::atoi(v));
        break;
      default:
        std::fprintf(stderr, "usage: %s [--server pulseaudio|pipewire] [--fragment FRAMES] "
                             "[--clicks N] [--seconds S]\n", argv[0]);
        return 2;
    }
  }
  // mkdtemp writes the real name over the X's, so this must be a writable array; the same array
  // names the directory to remove at the end.
  char pattern[] = "/tmp/kalvestrin-figures-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  Server server{pipewire, std::string(pattern) + "/server"};
  if (!server.Start()) {
    std::fprintf(stderr, "could not start a private %s\n", pipewire ? "PipeWire" : "PulseAudio");
    return 1;
  }
  std::printf("== %s, fragments of %zu frames (%.1f ms)\n", pipewire ? "PipeWire" : "PulseAudio",
              fragment, fragment * 1000.0 / kCaptureRate);
  {
    // The capture lives in a scope of its own: it has to be gone before MeasureCost() takes its
    // figures without a recorder.
    Ticks ticks(fragment);
    if (ticks.Until([&](const StereoSamples&) { return ticks.capture.Running(); }, Clock::now()) <
        0) {
      std::fprintf(stderr, "no capture stream\n");
    } else {
      MeasureClicks(ticks, clicks);
    }
  }
  MeasureCost(server, fragment, seconds);
  MeasureReconnection(server, fragment);
  server.Stop();
  std::filesystem::remove_all(pattern);
  return 0;
}

}  // namespace
}  // namespace kalvestrin

int main(int argc, char** argv) { return kalvestrin::Main(argc, argv); }
