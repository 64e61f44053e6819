#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/render/output_file.h"

namespace kalvestrin {

inline constexpr int kRenderSampleRate = 44100;  // Hz, the rate of the live capture

// A sound file read in order as 44100 Hz stereo signed 16-bit frames, whatever its format:
// mono goes to both channels, of more than two channels the first two are taken, another rate
// is converted with libsamplerate, and every sample format is rounded to 16 bits (clipped at
// full scale). Only a small, fixed amount of the file is held in memory.
class StereoSource {
 public:
  // Opens the file, or returns null and sets error to what is wrong with it (not naming it).
  static std::unique_ptr<StereoSource> Open(const std::string& path, std::string& error);
  ~StereoSource();
  StereoSource(const StereoSource&) = delete;
  StereoSource& operator=(const StereoSource&) = delete;

  // Reads up to maxFrames frames into left and right. Returns the number read; fewer than
  // maxFrames only at the end of the input, and 0 from then on. A file that turns out damaged
  // after some sound ends where the damage begins (see damagedAtFrame()); one damaged from its
  // first frame returns -1, with the reason in error().
  long Read(std::int16_t* left, std::int16_t* right, long maxFrames);

  const std::string& error() const { return error_; }
  // The first frame of the file, at its own rate, that could not be decoded; -1 while the
  // reading has met no damage. damage() is the decoder's reason.
  std::int64_t damagedAtFrame() const { return damagedAt_; }
  const std::string& damage() const { return damage_; }
  // The file's length in its own frames as its header states it; -1 when it does not.
  std::int64_t statedFileFrames() const { return statedFrames_; }
  FileIdentity identity() const;
  int fileSampleRate() const { return fileRate_; }
  int fileChannels() const { return fileChannels_; }

 private:
  struct Handles;
  StereoSource();
  bool Refill();  // fills out_ with the next converted frames; false at the end or on error
  bool ReadFileStereo(long& frames);

  std::unique_ptr<Handles> handles_;
  int fileRate_ = 0;
  int fileChannels_ = 0;
  double ratio_ = 1.0;  // output rate / file rate
  bool fileEnded_ = false;
  bool finished_ = false;
  std::string error_;
  std::int64_t fileFramesRead_ = 0;
  std::int64_t damagedAt_ = -1;
  std::string damage_;
  std::int64_t statedFrames_ = -1;
  std::vector<float> fileBuffer_;  // one chunk of the file, all its channels
  std::vector<float> in_;          // stereo frames not yet taken by the converter
  long inFrames_ = 0;
  std::vector<float> out_;  // converted stereo frames, -1 to 1
  long outFrames_ = 0;
  long outPos_ = 0;
};

// A sample of -1 to 1 as signed 16 bits, rounded to nearest and clipped; NaN gives 0.
std::int16_t ToSample16(float value);

}  // namespace kalvestrin
