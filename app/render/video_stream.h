#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "display/pixel_surface.h"

namespace kalvestrin {

// The live tick's rate, 1 / 15 ms, as a fraction.
inline constexpr int kVideoRateNumerator = 200;
inline constexpr int kVideoRateDenominator = 3;

// Pixels as full-range BT.601 Y'CbCr (the JPEG form): Y' = 0.299 R + 0.587 G + 0.114 B,
// Cb = 128 + 0.564 (B - Y'), Cr = 128 + 0.713 (R - Y'), each rounded to nearest and held to
// 0 to 255. Black is (0, 128, 128), white (255, 128, 128).
struct YCbCr {
  std::uint8_t y;
  std::uint8_t cb;
  std::uint8_t cr;
};
YCbCr ToYCbCr(Color color);

// Frames of a surface as a YUV4MPEG2 stream: 4:4:4 planes, progressive, square pixels, at
// kVideoRateNumerator / kVideoRateDenominator frames per second, its colour range marked
// XCOLORRANGE=FULL. Only the areas that the surface reports as changed are converted again;
// nothing is allocated once the stream has begun.
class VideoStream {
 public:
  VideoStream() = default;
  ~VideoStream();
  VideoStream(const VideoStream&) = delete;
  VideoStream& operator=(const VideoStream&) = delete;

  // Writes the header for frames of width x height to fd, which stays open and is not closed.
  bool Begin(int fd, int width, int height, std::string& error);

  // Writes `count` frames of the surface as it is now; takes the surface's changed areas.
  bool Write(PixelSurface& surface, std::uint64_t count, std::string& error);

  // Flushes what is buffered. Returns false with error set when any write failed.
  bool Finish(std::string& error);

 private:
  bool Failed(std::string& error);

  std::FILE* file_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint8_t> frame_;  // "FRAME\n", then the Y', Cb and Cr planes
};

}  // namespace kalvestrin
