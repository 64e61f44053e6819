#include "analysis/analyze_frame.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "analysis/band_table.h"
#include "analysis/stereo_fft.h"
#include "display/bar_meter.h"
#include "display/color_mode.h"

namespace kalvestrin {
namespace {

constexpr int kMinLayoutSide = 10;  // pixels; keeps the divisions below defined
constexpr int kBarWidthDivisor = 45;
constexpr int kBarPitchDivisor = 39;
constexpr double kBandScale = 0.000002;

void LoadChannel(const std::int16_t* __restrict samples, float* __restrict re,
                 float* __restrict im) {
  for (int i = 0; i < kBlockFrames; ++i) re[i] = samples[i];
  std::fill(im, im + kBlockFrames, 0.0f);
}

// Whether every sample of both channels is zero. The transform of such a block is zero in
// every bit (each butterfly adds and subtracts +0), so the frame may leave it out.
bool BlockSilent(const StereoSamples& samples) {
  std::int16_t any = 0;
  for (int i = 0; i < kBlockFrames; ++i) any |= samples.left[i] | samples.right[i];
  return any == 0;
}

constexpr int kLastBandBin = 717;

// |X[k]| of bins 1 to 717 of one channel, in double precision; a loop of its own, so that the
// square roots run side by side.
void Magnitudes(const float* re, const float* im, double* magnitude) {
  for (int k = 1; k <= kLastBandBin; ++k) {
    const double r = re[k];
    const double i = im[k];
    magnitude[k] = std::sqrt(r * r + i * i);
  }
}

// Folds each channel's bins 1 to 717 into the 20 bands and hands every band to the meters,
// left before right.
void RunBandLoop(AnalyzerState& state, PixelSurface& surface) {
  double leftMagnitude[kLastBandBin + 1];
  double rightMagnitude[kLastBandBin + 1];
  Magnitudes(state.work.leftRe, state.work.leftIm, leftMagnitude);
  Magnitudes(state.work.rightRe, state.work.rightIm, rightMagnitude);
  const FrameLayout& layout = state.layout;
  double leftSum = 0.0;
  double rightSum = 0.0;
  int k = 1;
  for (int b = 0; b < kBandCount; ++b) {
    for (; k <= kBandLastBin[b]; ++k) {
      leftSum += leftMagnitude[k];
      rightSum += rightMagnitude[k];
    }
    // Both values are scaled before either bar is drawn: a raise of D made by this band's
    // left bar applies from the next band on.
    const std::int32_t leftValue = BandValue(layout.layoutHeight, leftSum, state.divisor);
    const std::int32_t rightValue = BandValue(layout.layoutHeight, rightSum, state.divisor);
    const int leftX = b * layout.barPitch;
    const int rightX = layout.layoutWidth - b * layout.barPitch - layout.barWidth;
    UpdateBandBar(state, surface, state.heldLeft[b], leftValue, leftX, layout.barWidth);
    UpdateBandBar(state, surface, state.heldRight[b], rightValue, rightX, layout.barWidth);
    leftSum = 0.0;
    rightSum = 0.0;
  }
}

}  // namespace

FrameLayout ComputeFrameLayout(int clientWidth, int clientHeight) {
  FrameLayout layout;
  layout.layoutWidth = std::max(clientWidth, kMinLayoutSide);
  layout.layoutHeight = std::max(clientHeight, kMinLayoutSide);
  layout.barWidth = layout.layoutWidth / kBarWidthDivisor;
  layout.barPitch = layout.layoutWidth / kBarPitchDivisor;
  layout.clientBottom = clientHeight;
  return layout;
}

std::int32_t BandValue(int layoutHeight, double sum, std::int32_t divisor) {
  const double value = layoutHeight * sum * kBandScale / divisor;
  // Saturate, so that no size, level or divisor gives an out-of-range conversion.
  constexpr double kMax = std::numeric_limits<std::int32_t>::max();
  if (!(value > 0.0)) return 0;
  if (value >= kMax) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(value);
}

void AnalyzeFrame(AnalyzerState& state, const StereoSamples& samples, PixelSurface& surface) {
  if (state.frameCounter < std::numeric_limits<std::uint32_t>::max()) ++state.frameCounter;
  state.red = 0;
  state.green = 0;
  state.blue = 0;
  state.layout = ComputeFrameLayout(surface.width, surface.height);
  LoadChannel(samples.left, state.work.leftRe, state.work.leftIm);
  LoadChannel(samples.right, state.work.rightRe, state.work.rightIm);
  if (state.colorMode) ApplyColorPen(state, surface);
  if (!BlockSilent(samples)) {
    StereoFft(state.work.leftRe, state.work.leftIm, state.work.rightRe, state.work.rightIm);
  }
  RunBandLoop(state, surface);
}

}  // namespace kalvestrin
