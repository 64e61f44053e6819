#pragma once

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/analyzer_state.h"
#include "test_dir.h"

namespace kalvestrin::testing {

inline const std::string kScripts = KALVESTRIN_SCRIPTS_DIR;

// Runs a shell command line; its standard output, and whether it succeeded.
inline bool RunCommand(const std::string& command, std::string* out = nullptr) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return false;
  std::string text;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
  if (out) *out = text;
  return pclose(pipe) == 0;
}

// A private sound server in a private folder, stopped at the end: a PulseAudio daemon
// (scripts/pulse-start.sh) or a PipeWire instance with its PulseAudio service and WirePlumber
// (scripts/pipewire-start.sh). Clients of this process reach it through PULSE_SERVER, which stays
// the same across restarts.
class PrivatePulse {
 public:
  enum class Kind { kPulseAudio, kPipeWire };

  explicit PrivatePulse(Kind kind = Kind::kPulseAudio) : kind_(kind) {}
  ~PrivatePulse() { Stop(); }
  PrivatePulse(const PrivatePulse&) = delete;
  PrivatePulse& operator=(const PrivatePulse&) = delete;

  bool Start() { return dir_.ok() && Export(Script("start") + " '" + Dir() + "'"); }
  void Stop() {
    if (dir_.ok()) RunCommand(Script("stop") + " '" + Dir() + "'");
  }
  // The end that clients talk to goes away and comes back: the PulseAudio daemon, or PipeWire's
  // PulseAudio service (the graph and its null output stay).
  bool Restart() {
    if (kind_ == Kind::kPulseAudio) {
      Stop();
      return Start();
    }
    return Export(Script("start") + " --restart-pulse '" + Dir() + "'");
  }
  bool Pactl(const std::string& arguments, std::string* out = nullptr) const {
    return RunCommand("PULSE_SERVER='" + server_ + "' pactl " + arguments, out);
  }
  // Sends the process that clients talk to a signal (SIGSTOP and SIGCONT stall it and let it go
  // on).
  bool Signal(int signal) const {
    const std::string pid =
        ReadText(Dir() + (kind_ == Kind::kPulseAudio ? "/pid" : "/pipewire-pulse.pid"));
    return !pid.empty() && kill(static_cast<pid_t>(std::stol(pid)), signal) == 0;
  }
  const std::string& server() const { return server_; }
  std::string Dir() const { return dir_.File("server"); }

 private:
  std::string Script(const char* verb) const {
    return kScripts + (kind_ == Kind::kPulseAudio ? "/pulse-" : "/pipewire-") + verb + ".sh";
  }
  bool Export(const std::string& command) {
    std::string out;
    if (!RunCommand(command + " 2>&1", &out)) {
      std::fprintf(stderr, "%s: %s", command.c_str(), out.c_str());
      RunCommand("tail -n 5 '" + Dir() + "'/*log* >&2");
      return false;
    }
    const std::string key = "PULSE_SERVER=";
    const auto at = out.rfind(key);
    if (at == std::string::npos) return false;
    server_ = out.substr(at + key.size());
    while (!server_.empty() && server_.back() == '\n') server_.pop_back();
    setenv("PULSE_SERVER", server_.c_str(), 1);
    return true;
  }

  Kind kind_;
  TestDir dir_;
  std::string server_;
};

inline std::string KindName(const ::testing::TestParamInfo<PrivatePulse::Kind>& info) {
  return info.param == PrivatePulse::Kind::kPulseAudio ? "PulseAudio" : "PipeWire";
}

// scripts/play-tone.sh in a process group of its own, stopped at the end.
class TonePlayer {
 public:
  explicit TonePlayer(std::vector<std::string> arguments) {
    std::vector<std::string> argv = {"/bin/bash", kScripts + "/play-tone.sh"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      setpgid(0, 0);
      execv(args[0], args.data());
      _exit(127);
    }
    if (pid_ > 0) setpgid(pid_, pid_);
  }
  ~TonePlayer() {
    if (pid_ <= 0) return;
    kill(-pid_, SIGTERM);
    int status;
    waitpid(pid_, &status, 0);
  }
  TonePlayer(const TonePlayer&) = delete;
  TonePlayer& operator=(const TonePlayer&) = delete;

  bool ok() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

// Root mean square of one channel of a block.
inline double Level(const std::int16_t* channel) {
  double sum = 0;
  for (int i = 0; i < kBlockFrames; ++i) sum += double(channel[i]) * channel[i];
  return std::sqrt(sum / kBlockFrames);
}

// A half-scale tone has a level of about 11600; silence, 0.
inline constexpr double kToneLevel = 3000;
inline bool LeftOnlyTone(const StereoSamples& s) {
  return Level(s.left) > kToneLevel && Level(s.right) == 0;
}
inline bool RightOnlyTone(const StereoSamples& s) {
  return Level(s.right) > kToneLevel && Level(s.left) == 0;
}
inline bool Silent(const StereoSamples& s) { return Level(s.left) == 0 && Level(s.right) == 0; }

}  // namespace kalvestrin::testing
