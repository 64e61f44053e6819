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

void LoadWork(SpectrumWork& work, const StereoSamples& samples) {
  for (int i = 0; i < kBlockFrames; ++i) {
    work.leftRe[i] = samples.left[i];
    work.leftIm[i] = 0.0f;
    work.rightRe[i] = samples.right[i];
    work.rightIm[i] = 0.0f;
  }
}

double Magnitude(double re, double im) { return std::sqrt(re * re + im * im); }

// Folds each channel's bins 1 to 717 into the 20 bands and hands every band to the meters,
// left before right.
void RunBandLoop(AnalyzerState& state, PixelSurface& surface) {
  const SpectrumWork& w = state.work;
  const FrameLayout& layout = state.layout;
  double leftSum = 0.0;
  double rightSum = 0.0;
  int k = 1;
  for (int b = 0; b < kBandCount; ++b) {
    for (; k <= kBandLastBin[b]; ++k) {
      leftSum += Magnitude(w.leftRe[k], w.leftIm[k]);
      rightSum += Magnitude(w.rightRe[k], w.rightIm[k]);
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
  LoadWork(state.work, samples);
  if (state.colorMode) ApplyColorPen(state, surface);
  StereoFft(state.work.leftRe, state.work.leftIm, state.work.rightRe, state.work.rightIm);
  RunBandLoop(state, surface);
}

}  // namespace kalvestrin
