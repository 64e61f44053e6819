/*
 * Writes pictures as a YUV4MPEG2 stream through a buffered file. Begin must come first: it writes
 * the header and sets frame_ to a complete black frame. Write converts the changed areas into
 * frame_ and writes all of it; pixels not reported as changed keep their values from earlier
 * calls. Finish then shows whether everything was written.
 */
#include "app/render/video_stream.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "app/render/frame_schedule.h"

namespace kalvestrin {
namespace {

// Ties the header's rate to the schedule: 15,000,000 ns * 200 = 1,000,000,000 * 3.
static_assert(kFrameIntervalNs * kVideoRateNumerator == 1'000'000'000ull * kVideoRateDenominator);

constexpr char kFrameMarker[] = "FRAME\n";
// Leaves out the string's terminating zero, which must not enter the stream.
constexpr std::size_t kMarkerBytes = sizeof kFrameMarker - 1;
constexpr std::size_t kStreamBuffer = 1 << 16;  // bytes; small frames are gathered to this

// BT.601 in 16-bit fixed point: each row of weights sums to 65536 or 0.
constexpr int kFixedShift = 16;
// Added before the shift, which rounds down, to round to nearest instead.
constexpr int kHalf = 1 << (kFixedShift - 1);
constexpr int kChromaOffset = 128 << kFixedShift;
constexpr int kYr = 19595, kYg = 38470, kYb = 7471;
constexpr int kCbR = -11058, kCbG = -21710, kCbB = 32768;
constexpr int kCrR = 32768, kCrG = -27439, kCrB = -5329;
// With these sums white gets a Y' of exactly 255, and every grey gets 128 for both Cb and Cr.
static_assert(kYr + kYg + kYb == 1 << kFixedShift);
static_assert(kCbR + kCbG + kCbB == 0 && kCrR + kCrG + kCrB == 0);

// The clamp is needed at the top: pure blue gives a Cb of 256 after the shift, which would wrap to
// 0 in a byte.
std::uint8_t ToByte(int fixed) {
  return static_cast<std::uint8_t>(std::clamp(fixed >> kFixedShift, 0, 255));
}

}  // namespace

// Pure red (255, 0, 0) becomes (76, 85, 255).
YCbCr ToYCbCr(Color color) {
  const int r = RedOf(color);
  const int g = GreenOf(color);
  const int b = BlueOf(color);
  return {ToByte(kYr * r + kYg * g + kYb * b + kHalf),
          ToByte(kCbR * r + kCbG * g + kCbB * b + kChromaOffset + kHalf),
          ToByte(kCrR * r + kCrG * g + kCrB * b + kChromaOffset + kHalf)};
}

VideoStream::~VideoStream() {
  if (file_) std::fclose(file_);
}

bool VideoStream::Failed(std::string& error) {
  // EIO stands in when errno is 0, so that the message does not report success.
  error = std::string("cannot write the video: ") + std::strerror(errno ? errno : EIO);
  return false;
}

bool VideoStream::Begin(int fd, int width, int height, std::string& error) {
  // The stream gets a descriptor of its own, so closing it leaves the caller's open.
  const int own = dup(fd);
  file_ = own < 0 ? nullptr : fdopen(own, "wb");
  if (!file_) {
    // When fdopen fails, the duplicate still belongs to this method.
    if (own >= 0) close(own);
    return Failed(error);
  }
  // Must come before the first output to the stream.
  std::setvbuf(file_, nullptr, _IOFBF, kStreamBuffer);
  width_ = width;
  height_ = height;
  const std::size_t plane = static_cast<std::size_t>(width) * height;
  const YCbCr black = ToYCbCr(kBlack);
  frame_.resize(kMarkerBytes + 3 * plane);
  std::memcpy(frame_.data(), kFrameMarker, kMarkerBytes);
  std::fill_n(frame_.begin() + kMarkerBytes, plane, black.y);
  std::fill_n(frame_.begin() + kMarkerBytes + plane, plane, black.cb);
  std::fill_n(frame_.begin() + kMarkerBytes + 2 * plane, plane, black.cr);
  if (std::fprintf(file_, "YUV4MPEG2 W%d H%d F%d:%d Ip A1:1 C444 XCOLORRANGE=FULL\n", width,
                   height, kVideoRateNumerator, kVideoRateDenominator) < 0) {
    return Failed(error);
  }
  return true;
}

bool VideoStream::Write(PixelSurface& surface, std::uint64_t count, std::string& error) {
  // The planes were sized in Begin, and the stream's header states one size for all frames.
  if (surface.width != width_ || surface.height != height_) {
    error = "cannot write the video: the picture changed its size";
    return false;
  }
  const std::size_t plane = static_cast<std::size_t>(width_) * height_;
  std::uint8_t* const planeY = frame_.data() + kMarkerBytes;
  std::uint8_t* const planeCb = planeY + plane;
  std::uint8_t* const planeCr = planeCb + plane;
  const DirtyRects dirty = TakeDirtyRects(surface);
  // The picture holds few colours in long runs: convert each run once.
  Color last = kBlack;
  YCbCr converted = ToYCbCr(last);
  for (int i = 0; i < dirty.count; ++i) {
    const SurfaceRect& r = dirty.rects[i];
    // Areas are cut to the picture, so one reaching past an edge writes nothing outside the
    // planes.
    for (int y = std::max(r.top, 0); y < std::min(r.bottom, height_); ++y) {
      const std::size_t row = static_cast<std::size_t>(y) * width_;
      for (int x = std::max(r.left, 0); x < std::min(r.right, width_); ++x) {
        const Color pixel = surface.pixels[row + x];
        if (pixel != last) {
          last = pixel;
          converted = ToYCbCr(pixel);
        }
        planeY[row + x] = converted.y;
        planeCb[row + x] = converted.cb;
        planeCr[row + x] = converted.cr;
      }
    }
  }
  // With a count of 0 nothing is written, but the converted areas stay in frame_ for the next
  // call.
  for (std::uint64_t n = 0; n < count; ++n) {
    if (std::fwrite(frame_.data(), 1, frame_.size(), file_) != frame_.size()) return Failed(error);
  }
  return true;
}

bool VideoStream::Finish(std::string& error) {
  if (!file_) return Failed(error);
  // fflush covers what is still buffered, ferror a write that failed earlier.
  const bool ok = std::fflush(file_) == 0 && !std::ferror(file_);
  if (!ok) return Failed(error);
  return true;
}

}  // namespace kalvestrin
