#pragma once

#include <gtest/gtest.h>
#include <png.h>
#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "display/color.h"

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

}  // namespace kalvestrin::testing
