#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sndfile.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "display/color.h"

extern char** environ;

namespace kalvestrin::testing {

// A private folder for one test, removed with everything in it afterwards.
class ScratchFolder {
 public:
  ScratchFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kalvestrin-render-XXXXXX";
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  std::string File(const std::string& name) const { return (path_ / name).string(); }
  const std::filesystem::path& path() const { return path_; }

  // The names of everything in the folder, sorted.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::filesystem::path path_;
};

// round(amplitude * sin(2 pi hz n / rate)), n = 0 to frames - 1.
inline std::vector<std::int16_t> Sine(int frames, double hz, double amplitude, int rate = 44100) {
  std::vector<std::int16_t> out(frames);
  for (int n = 0; n < frames; ++n) {
    out[n] = static_cast<std::int16_t>(
        std::lround(amplitude * std::sin(2.0 * std::numbers::pi * hz * n / rate)));
  }
  return out;
}

// Writes interleaved 16-bit frames of `channels` channels with libsndfile; `format` is, for
// instance, SF_FORMAT_WAV | SF_FORMAT_PCM_16.
inline bool WriteSound(const std::string& path, const std::vector<std::int16_t>& interleaved,
                       int channels, int rate, int format) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) return false;
  const sf_count_t frames = static_cast<sf_count_t>(interleaved.size()) / channels;
  const bool ok = sf_writef_short(file, interleaved.data(), frames) == frames;
  return sf_close(file) == 0 && ok;
}

inline std::vector<std::int16_t> Interleave(const std::vector<std::int16_t>& left,
                                            const std::vector<std::int16_t>& right) {
  std::vector<std::int16_t> out;
  for (std::size_t i = 0; i < left.size(); ++i) {
    out.push_back(left[i]);
    out.push_back(right[i]);
  }
  return out;
}

// Tones that come and go, and noise, so that bars rise, hold and fall.
struct Music {
  std::vector<std::int16_t> left;
  std::vector<std::int16_t> right;
};

inline Music MakeMusic(int frames) {
  Music music{std::vector<std::int16_t>(frames), std::vector<std::int16_t>(frames)};
  std::mt19937 random(7);
  std::uniform_real_distribution<double> noise(-1500.0, 1500.0);
  for (int n = 0; n < frames; ++n) {
    const double t = n / 44100.0;
    const double swell = 0.5 + 0.5 * std::sin(2.0 * std::numbers::pi * 1.7 * t);
    const double l = swell * 9000.0 * std::sin(2.0 * std::numbers::pi * 440.0 * t) +
                     (1.0 - swell) * 6000.0 * std::sin(2.0 * std::numbers::pi * 3000.0 * t) +
                     noise(random);
    const double r = 7000.0 * std::sin(2.0 * std::numbers::pi * 1250.0 * t) * (t < 0.3) +
                     4000.0 * std::sin(2.0 * std::numbers::pi * 9000.0 * t) + noise(random);
    music.left[n] = static_cast<std::int16_t>(std::lround(l));
    music.right[n] = static_cast<std::int16_t>(std::lround(r));
  }
  return music;
}

// A PNG read back as 0xFFRRGGBB pixels, row-major; width 0 when it cannot be read.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<Color> pixels;
  Color At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

inline Picture ReadPng(const std::string& path) {
  Picture picture;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return picture;
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    return picture;
  }
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
    picture.pixels.push_back(MakeColor(rgb[i], rgb[i + 1], rgb[i + 2]));
  }
  return picture;
}

inline std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Starts the built renderer with args; each of the streams is a descriptor, or -1 for
// /dev/null (standard input) or the parent's stream. Returns the process, or -1.
inline pid_t SpawnRenderer(const std::vector<std::string>& args, int out, int err) {
  std::vector<std::string> argv = {KALVESTRIN_RENDER_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargv;
  for (auto& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (out >= 0) posix_spawn_file_actions_adddup2(&actions, out, 1);
  if (err >= 0) posix_spawn_file_actions_adddup2(&actions, err, 2);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, cargv[0], &actions, nullptr, cargv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? pid : -1;
}

struct Outcome {
  int status = -1;  // the exit status; -1 when the program did not exit
  std::string out;
  std::string err;
};

// Runs the renderer with args, its output streams caught in files of a folder of their own.
inline Outcome RunRenderer(const std::vector<std::string>& args) {
  ScratchFolder streams;
  const std::string outPath = streams.File("stdout");
  const std::string errPath = streams.File("stderr");
  const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  Outcome outcome;
  const pid_t pid = SpawnRenderer(args, out, err);
  close(out);
  close(err);
  if (pid < 0) return outcome;
  int status = 0;
  if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
  outcome.out = Slurp(outPath);
  outcome.err = Slurp(errPath);
  return outcome;
}

}  // namespace kalvestrin::testing
