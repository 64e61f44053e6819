#pragma once

#include <cstdint>

#include "display/color.h"
#include "display/drawing_objects.h"

namespace kalvestrin {

inline constexpr int kBlockFrames = 2205;  // one analysed block: 50 ms at 44100 Hz
inline constexpr int kBandCount = 20;

// One block of stereo samples, filled by each tick before the frame.
struct StereoSamples {
  std::int16_t left[kBlockFrames];
  std::int16_t right[kBlockFrames];
};

// Derived from the client (surface) size at the start of every frame.
struct FrameLayout {
  int layoutWidth = 10;   // client width, at least 10
  int layoutHeight = 10;  // client height, at least 10
  int barWidth = 0;       // layoutWidth / 45
  int barPitch = 0;       // layoutWidth / 39
  int clientBottom = 0;   // client height, unclamped
};

// The frame's work arrays: each channel's samples become the real parts, and the transform
// runs in place on the first 2048 entries.
struct SpectrumWork {
  alignas(64) float leftRe[kBlockFrames];
  alignas(64) float leftIm[kBlockFrames];
  alignas(64) float rightRe[kBlockFrames];
  alignas(64) float rightIm[kBlockFrames];
};

// The program's run-time state, for one run, in memory only.
struct AnalyzerState {
  std::int32_t divisor = 1;  // the calibration divisor D, never below 1
  bool colorMode = false;
  std::uint32_t frameCounter = 0;  // saturates instead of wrapping
  std::int32_t heldLeft[kBandCount] = {};
  std::int32_t heldRight[kBandCount] = {};
  std::int32_t red = 0;
  std::int32_t green = 0;
  std::int32_t blue = 0;
  Color colorPen = kInitialColorPen;
  FrameLayout layout;
  SpectrumWork work;
};

}  // namespace kalvestrin
