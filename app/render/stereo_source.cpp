/*
 * Decodes a sound file with libsndfile and delivers it as 16-bit stereo, one chunk at a time. Read
 * takes frames from out_ and calls Refill when they are used up; Refill gets stereo from
 * ReadFileStereo, and passes it through libsamplerate when the file has another rate. Damage after
 * some sound acts as the end of the file, while damage at the very start or a converter failure
 * sets error_, which Read reports as -1.
 */
#include "app/render/stereo_source.h"

#include <fcntl.h>
#include <samplerate.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace kalvestrin {
namespace {

constexpr long kChunkFrames = 4096;
constexpr double kFullScale16 = 32768.0;
// The fastest band-limited converter keeps 80 % of the band, up to 17.6 kHz at 44100 Hz: more
// than the bars show (they end at 15.4 kHz), at a fraction of the better converters' cost.
constexpr int kConverterType = SRC_SINC_FASTEST;

}  // namespace

// Owns what Open acquires, so each early return there releases just what was opened so far. The
// file goes before the descriptor it reads from.
struct StereoSource::Handles {
  int fd = -1;
  SNDFILE* file = nullptr;
  SRC_STATE* converter = nullptr;
  ~Handles() {
    if (converter) src_delete(converter);
    if (file) sf_close(file);
    if (fd >= 0) close(fd);
  }
};

// 0.5 gives 16384 and -1.0 gives -32768, but 1.0 scales to 32768 and is clipped to 32767. NaN is
// handled first, since clamp would let it through and its cast to an integer is undefined.
std::int16_t ToSample16(float value) {
  if (std::isnan(value)) return 0;
  const double scaled = std::nearbyint(static_cast<double>(value) * kFullScale16);
  return static_cast<std::int16_t>(std::clamp(scaled, -kFullScale16, kFullScale16 - 1.0));
}

FileIdentity StereoSource::identity() const { return IdentityOf(handles_->fd); }

StereoSource::StereoSource() : handles_(std::make_unique<Handles>()) {}
// Defined here because unique_ptr needs the complete Handles to delete it.
StereoSource::~StereoSource() = default;

std::unique_ptr<StereoSource> StereoSource::Open(const std::string& path, std::string& error) {
  std::unique_ptr<StereoSource> source(new StereoSource());
  Handles& h = *source->handles_;
  // Opened by descriptor, so that a file named "-" is that file and not standard input.
  h.fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (h.fd < 0) {
    error = std::string("cannot open: ") + std::strerror(errno);
    return nullptr;
  }
  struct stat info {};
  if (fstat(h.fd, &info) != 0) {
    error = std::string("cannot open: ") + std::strerror(errno);
    return nullptr;
  }
  // A folder can be opened for reading, so it gets its own message before libsndfile sees it.
  if (S_ISDIR(info.st_mode)) {
    error = "is a folder, not a sound file";
    return nullptr;
  }
  SF_INFO format{};
  // SF_FALSE leaves the descriptor open in sf_close, so that Handles closes it exactly once.
  h.file = sf_open_fd(h.fd, SFM_READ, &format, SF_FALSE);
  if (!h.file) {
    error = std::string("not a sound file, or of an unsupported or damaged format (") +
            sf_strerror(nullptr) + ")";
    return nullptr;
  }
  if (format.channels < 1) {
    error = "damaged: the file has no channels";
    return nullptr;
  }
  if (format.samplerate < 1) {
    error = "damaged: the file has no valid sample rate";
    return nullptr;
  }
  source->fileRate_ = format.samplerate;
  // SF_COUNT_MAX stands for a length that libsndfile does not know; statedFrames_ then stays -1.
  if (format.frames >= 0 && format.frames < SF_COUNT_MAX) source->statedFrames_ = format.frames;
  source->fileChannels_ = format.channels;
  source->ratio_ = static_cast<double>(kRenderSampleRate) / format.samplerate;
  source->fileBuffer_.resize(static_cast<std::size_t>(kChunkFrames) * format.channels);
  source->out_.resize(2 * kChunkFrames);
  if (format.samplerate != kRenderSampleRate) {
    // libsamplerate takes ratios from 1/256 to 256: a file at 100 Hz would need 441 and is
    // refused.
    if (!src_is_valid_ratio(source->ratio_)) {
      error = "its sample rate of " + std::to_string(format.samplerate) +
              " Hz cannot be converted to 44100 Hz";
      return nullptr;
    }
    int status = 0;
    // Two channels whatever the file has, since ReadFileStereo reduces the frames to stereo before
    // converting.
    h.converter = src_new(kConverterType, 2, &status);
    if (!h.converter) {
      error = std::string("cannot convert its sample rate: ") + src_strerror(status);
      return nullptr;
    }
    source->in_.resize(2 * kChunkFrames);
  }
  return source;
}

// Reads the next chunk of the file as stereo into in_ (when converting) or out_.
bool StereoSource::ReadFileStereo(long& frames) {
  // After damage was met, the decoder is not called again and each call gives 0 frames, as at the
  // end of the file.
  SNDFILE* file = handles_->file;
  frames = damagedAt_ >= 0
               ? 0
               : static_cast<long>(sf_readf_float(file, fileBuffer_.data(), kChunkFrames));
  // A short read is also normal at the end, so only sf_error shows damage. If 4096 frames were
  // read and the next chunk stops after 1000, damagedAt_ becomes 5096 and those 1000 frames are
  // still used.
  if (damagedAt_ < 0 && frames < kChunkFrames && sf_error(file) != SF_ERR_NO_ERROR) {
    // What came before the damage is the input, as if the file ended there.
    if (fileFramesRead_ + frames == 0) {
      error_ = std::string("damaged: ") + sf_strerror(file);
      return false;
    }
    damagedAt_ = fileFramesRead_ + frames;
    damage_ = sf_strerror(file);
  }
  fileFramesRead_ += frames;
  float* dest = handles_->converter ? in_.data() : out_.data();
  const int channels = fileChannels_;
  for (long f = 0; f < frames; ++f) {
    const float* frame = &fileBuffer_[static_cast<std::size_t>(f) * channels];
    dest[2 * f] = frame[0];
    dest[2 * f + 1] = channels > 1 ? frame[1] : frame[0];
  }
  return true;
}

// False means either the end or an error; Read tells them apart by whether error_ is empty.
bool StereoSource::Refill() {
  outPos_ = 0;
  outFrames_ = 0;
  if (!handles_->converter) {
    long frames = 0;
    if (!ReadFileStereo(frames)) return false;
    outFrames_ = frames;
    return frames > 0;
  }
  // in_ begins with the inFrames_ frames that the converter has not taken yet.
  while (true) {
    // The file is read only when the converter has taken all of in_, so one chunk of room is
    // enough. Reading 0 frames sets end_of_input, and the calls that follow flush what the
    // converter still holds.
    if (inFrames_ == 0 && !fileEnded_) {
      long frames = 0;
      if (!ReadFileStereo(frames)) return false;
      inFrames_ = frames;
      fileEnded_ = frames == 0;
    }
    SRC_DATA data{};
    data.data_in = in_.data();
    data.input_frames = inFrames_;
    data.data_out = out_.data();
    data.output_frames = kChunkFrames;
    data.end_of_input = fileEnded_ ? 1 : 0;
    data.src_ratio = ratio_;
    if (const int status = src_process(handles_->converter, &data); status != 0) {
      error_ = std::string("cannot convert its sample rate: ") + src_strerror(status);
      return false;
    }
    const long used = data.input_frames_used;
    // Moves the frames not taken to the front, where the next call expects them. With 4096 frames
    // and 4000 used, the last 96 move down.
    if (used > 0 && used < inFrames_) {
      std::copy(in_.begin() + 2 * used, in_.begin() + 2 * inFrames_, in_.begin());
    }
    inFrames_ -= used;
    outFrames_ = data.output_frames_gen;
    // The converter may take input without giving output yet; the loop then feeds it more.
    if (outFrames_ > 0) return true;
    if (fileEnded_) return false;  // drained
    // With nothing taken and nothing given, the next round would be the same and the loop would
    // not end.
    if (used == 0 && inFrames_ > 0) {
      error_ = "cannot convert its sample rate: the converter stalled";
      return false;
    }
  }
}

long StereoSource::Read(std::int16_t* left, std::int16_t* right, long maxFrames) {
  long done = 0;
  while (done < maxFrames) {
    if (outPos_ == outFrames_) {
      if (finished_) break;
      if (!Refill()) {
        if (!error_.empty()) return -1;
        // Remembered so that later calls return 0 without going back to a drained converter.
        finished_ = true;
        break;
      }
    }
    // Limited by both the room left and the frames in out_, so one call may span several chunks
    // and a chunk several calls.
    const long take = std::min(maxFrames - done, outFrames_ - outPos_);
    for (long i = 0; i < take; ++i) {
      left[done + i] = ToSample16(out_[2 * (outPos_ + i)]);
      right[done + i] = ToSample16(out_[2 * (outPos_ + i) + 1]);
    }
    outPos_ += take;
    done += take;
  }
  return done;
}

}  // namespace kalvestrin
