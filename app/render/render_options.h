#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kalvestrin {

inline constexpr int kDefaultRenderWidth = 644;   // the client area of the original window
inline constexpr int kDefaultRenderHeight = 131;

// Which frame's picture to write.
enum class RenderStop {
  kEndOfInput,  // the last frame whose time is at most the input's length
  kFrames,      // after frame `frames`
  kTime,        // after the last frame whose time is at most `timeNs`
};

struct RenderOptions {
  std::string inputPath;
  std::string outputPath;  // the picture; empty for none
  std::string videoPath;   // the video; "-" for standard output, empty for none
  RenderStop stop = RenderStop::kEndOfInput;
  std::uint64_t frames = 0;  // with kFrames; saturates for numbers beyond 64 bits
  std::uint64_t timeNs = 0;  // with kTime; saturates, fractions below 1 ns are dropped
  int width = kDefaultRenderWidth;    // 1 to kMaxSurfaceSide
  int height = kDefaultRenderHeight;  // 1 to kMaxSurfaceSide
  bool colors = false;
  std::int32_t calibration = 1;  // the divisor at start, at least 1
  bool quiet = false;            // no progress line
  bool help = false;     // --help: print RenderUsage() and nothing else
  bool version = false;  // --version: print RenderVersionLine() and nothing else
};

// Parses the arguments after the program name. On failure returns false and sets error to one
// line naming the option or argument and what is wrong. Only the arguments are checked here;
// the files are checked by whoever opens them.
bool ParseRenderOptions(std::span<const std::string_view> args, RenderOptions& options,
                        std::string& error);

std::string RenderUsage();
std::string RenderVersionLine();

}  // namespace kalvestrin
