#include "analysis/analyze_frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <memory>
#include <random>

#include "display/color_mode.h"
#include "display/drawing_objects.h"
#include "tests/engine/test_signals.h"

namespace kalvestrin {
namespace {

using testing::FillConstant;
using testing::FillSine;

struct Frame {
  std::unique_ptr<AnalyzerState> state = std::make_unique<AnalyzerState>();
  std::unique_ptr<StereoSamples> samples = std::make_unique<StereoSamples>();
  PixelSurface surface;

  Frame(int width, int height) { ResizeSurface(surface, width, height); }

  // Past the calibration period, so that values come out unscaled by autocalibration.
  Frame& Calibrated(std::int32_t divisor) {
    state->divisor = divisor;
    state->frameCounter = 1000;
    return *this;
  }
  void Run() { AnalyzeFrame(*state, *samples, surface); }
};

void FillNoise(std::int16_t* out, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> sample(-32768, 32767);
  for (int i = 0; i < kBlockFrames; ++i) out[i] = static_cast<std::int16_t>(sample(rng));
}

TEST(AnalyzeFrame, SilenceAndDcGiveNoBars) {
  for (std::int16_t level : {0, 20000, -32768}) {
    Frame f(644, 131);
    FillConstant(f.samples->left, level);
    FillConstant(f.samples->right, level);
    f.Run();
    for (int b = 0; b < kBandCount; ++b) {
      EXPECT_EQ(0, f.state->heldLeft[b]) << level;
      EXPECT_EQ(0, f.state->heldRight[b]) << level;
    }
    EXPECT_TRUE(std::all_of(f.surface.pixels.begin(), f.surface.pixels.end(),
                            [](Color c) { return c == kBlack; }));
    EXPECT_EQ(1u, f.state->frameCounter);
  }
}

TEST(AnalyzeFrame, ASilentBlockAfterSoundLeavesAZeroSpectrumAndLetsBarsFall) {
  Frame f(644, 131);
  f.Calibrated(1);
  FillNoise(f.samples->left, 1);
  FillNoise(f.samples->right, 2);
  f.Run();
  const auto heldBefore = f.state->heldLeft[5];
  ASSERT_GT(heldBefore, 0);
  FillConstant(f.samples->left, 0);
  FillConstant(f.samples->right, 0);
  f.Run();
  // Exactly what the transform gives for silence: +0 in every bit.
  for (const float* part : {f.state->work.leftRe, f.state->work.leftIm, f.state->work.rightRe,
                            f.state->work.rightIm}) {
    for (int i = 0; i < kBlockFrames; ++i) ASSERT_EQ(0u, std::bit_cast<std::uint32_t>(part[i]));
  }
  EXPECT_LT(f.state->heldLeft[5], heldBefore);
}

TEST(AnalyzeFrame, A1000HzToneLightsBand4AndLeaksOnlyALittle) {
  Frame f(644, 131);
  f.Calibrated(100);
  FillSine(f.samples->left, 1000.0, 10000.0);
  FillSine(f.samples->right, 1000.0, 10000.0);
  f.Run();
  const std::int32_t band4 = f.state->heldLeft[4];
  EXPECT_GT(band4, 20);
  for (int b = 0; b < kBandCount; ++b) {
    if (b >= 3 && b <= 5) continue;
    EXPECT_LT(f.state->heldLeft[b] * 10, band4) << b;
  }
  EXPECT_EQ(band4, f.state->heldRight[4]);
}

TEST(AnalyzeFrame, TonesAbove15461HzLightNothingBeyondLeakage) {
  // The same tone a little lower, inside band 19, for scale.
  Frame inside(644, 131);
  inside.Calibrated(1);
  FillSine(inside.samples->left, 15000.0, 30000.0);
  inside.Run();
  const std::int32_t full = inside.state->heldLeft[19];
  ASSERT_GT(full, 5000);
  // Tones centred on bins 718 (15461 Hz), 800 and 1000 leave only quantisation noise.
  for (int bin : {718, 800, 1000}) {
    Frame f(644, 131);
    f.Calibrated(1);
    testing::FillBinSine(f.samples->left, bin, 30000.0);
    f.Run();
    for (int b = 0; b < kBandCount; ++b) {
      EXPECT_LT(f.state->heldLeft[b] * 100, full) << "bin " << bin << ", band " << b;
    }
  }
}

TEST(AnalyzeFrame, DoublingTheDivisorHalvesEveryValue) {
  Frame a(644, 131);
  Frame b(644, 131);
  a.Calibrated(3);
  b.Calibrated(6);
  FillNoise(a.samples->left, 1);
  FillNoise(a.samples->right, 2);
  *b.samples = *a.samples;
  a.Run();
  b.Run();
  for (int band = 0; band < kBandCount; ++band) {
    EXPECT_LE(std::abs(a.state->heldLeft[band] - 2 * b.state->heldLeft[band]), 1);
    EXPECT_LE(std::abs(a.state->heldRight[band] - 2 * b.state->heldRight[band]), 1);
    EXPECT_GT(b.state->heldLeft[band], 100);
  }
}

TEST(AnalyzeFrame, SamplesBeyond2048HaveNoEffect) {
  Frame a(644, 131);
  Frame b(644, 131);
  FillNoise(a.samples->left, 3);
  FillNoise(a.samples->right, 4);
  *b.samples = *a.samples;
  for (int i = 2048; i < kBlockFrames; ++i) {
    b.samples->left[i] = 32767;
    b.samples->right[i] = -32768;
  }
  a.Run();
  b.Run();
  EXPECT_EQ(a.surface.pixels, b.surface.pixels);
  EXPECT_TRUE(std::equal(a.state->heldLeft, a.state->heldLeft + kBandCount, b.state->heldLeft));
  EXPECT_EQ(a.state->divisor, b.state->divisor);
}

// Which columns of the bottom row a frame of loud noise lights.
std::vector<bool> LitColumns(int width) {
  Frame f(width, 131);
  FillNoise(f.samples->left, 5);
  FillNoise(f.samples->right, 6);
  f.Run();
  std::vector<bool> lit(width);
  for (int x = 0; x < width; ++x) lit[x] = PixelAt(f.surface, x, 130) == kBarPen;
  return lit;
}

TEST(AnalyzeFrame, BarsStandOnTheirPitchMirroredFromBothEdges) {
  struct Case {
    int width, barWidth, barPitch;
  };
  for (const Case c : {Case{644, 14, 16}, Case{1024, 22, 26}, Case{1000, 22, 25}}) {
    SCOPED_TRACE(c.width);
    std::vector<bool> expected(c.width);
    for (int b = 0; b < kBandCount; ++b) {
      for (int i = 0; i < c.barWidth; ++i) {
        expected[b * c.barPitch + i] = true;
        expected[c.width - b * c.barPitch - c.barWidth + i] = true;
      }
    }
    EXPECT_EQ(expected, LitColumns(c.width));
  }
  // The innermost bars of 644: x = 304 and x = 326, 14 wide.
  const std::vector<bool> lit = LitColumns(644);
  EXPECT_TRUE(lit[304] && lit[317] && !lit[318] && !lit[325] && lit[326] && lit[339]);
}

TEST(AnalyzeFrame, LeftBeforeRightSoTheRightBarShowsInSharedColumns) {
  // At 1024 the band-19 bars share columns 508 to 515. Let both rise, then let the left fall
  // while the right stays: the right bar is drawn after the left's erase.
  Frame f(1024, 300);
  f.Calibrated(400);
  FillSine(f.samples->left, 14000.0, 30000.0);
  FillSine(f.samples->right, 14000.0, 30000.0);
  f.Run();
  const std::int32_t top = f.state->heldRight[19];
  ASSERT_GT(top, 100);
  ASSERT_LT(top, 290);
  FillConstant(f.samples->left, 0);
  f.Run();
  // The highest row below the top that the right bar's stripes light; the left's erase,
  // which starts at 0.987 of the top, covers it.
  const int row = (top - 1) % 3 == 2 ? top - 2 : top - 1;
  const int y = 300 - row - 1;
  EXPECT_EQ(kBlack, PixelAt(f.surface, 500, y));
  EXPECT_EQ(kBarPen, PixelAt(f.surface, 510, y));
  EXPECT_EQ(kBarPen, PixelAt(f.surface, 520, y));
}

TEST(AnalyzeFrame, AutocalibrationScalesLaterBandsOfTheSameFrame) {
  Frame f(644, 131);
  FillNoise(f.samples->left, 7);
  std::copy(f.samples->left, f.samples->left + kBlockFrames, f.samples->right);
  f.Run();
  // Every bar overshoots at D = 1: both bars of band b are scaled with D = 1 + 2b, the raise of
  // a band's left bar coming into force with the next band.
  EXPECT_EQ(41, f.state->divisor);
  for (int b = 0; b < kBandCount; ++b) {
    Frame fixed(644, 131);
    fixed.Calibrated(1 + 2 * b);
    *fixed.samples = *f.samples;
    fixed.Run();
    EXPECT_EQ(fixed.state->heldLeft[b], f.state->heldLeft[b]) << b;
    EXPECT_EQ(fixed.state->heldRight[b], f.state->heldRight[b]) << b;
  }
}

TEST(AnalyzeFrame, ALeftOnlySineShowsBarsOnTheLeftHalfOnly) {
  Frame f(644, 131);
  FillSine(f.samples->left, 1000.0, 16000.0);
  for (int i = 0; i < 100; ++i) f.Run();
  bool leftLit = false;
  for (int y = 0; y < 131; ++y) {
    for (int x = 0; x < 644; ++x) {
      const Color c = PixelAt(f.surface, x, y);
      if (x >= 322) {
        ASSERT_EQ(kBlack, c) << x << "," << y;
      }
      leftLit |= c == kBarPen;
    }
  }
  EXPECT_TRUE(leftLit);
  EXPECT_EQ(kBarPen, PixelAt(f.surface, 64, 130));  // band 4
}

}  // namespace
}  // namespace kalvestrin

namespace kalvestrin {
namespace {

// The renderer draws only the rows that a bar adds to what it knows it drew. Frames of changing
// music, in both modes and at sizes where the two innermost bars share columns, must give every
// pixel and every changed area exactly as frames that know nothing and draw every row.
TEST(AnalyzeFrame, WhatTheRendererKnowsItDrewChangesNoPixel) {
  struct Size {
    int width, height;
  };
  for (const Size size : {Size{644, 131}, Size{2200, 200}, Size{1920, 1080}, Size{30, 12}}) {
    SCOPED_TRACE(size.width);
    Frame knowing(size.width, size.height);
    Frame forgetting(size.width, size.height);
    std::mt19937 random(size.width);
    for (int frame = 0; frame < 600; ++frame) {
      // Loud and quiet stretches, so that bars rise, fall and rise again.
      const int level = (frame / 40) % 3 == 2 ? 0 : 1 + static_cast<int>(random() % 16000);
      for (int i = 0; i < kBlockFrames; ++i) {
        knowing.samples->left[i] = static_cast<std::int16_t>(
            static_cast<int>(random() % (2 * level + 1)) - level);
        knowing.samples->right[i] = static_cast<std::int16_t>(level ? knowing.samples->left[i] / 2 : 0);
      }
      *forgetting.samples = *knowing.samples;
      if (frame == 250 || frame == 450) {
        ToggleColorMode(*knowing.state, knowing.surface);
        ToggleColorMode(*forgetting.state, forgetting.surface);
      }
      forgetting.surface.knownCount = 0;
      knowing.Run();
      forgetting.Run();
      ASSERT_TRUE(knowing.surface.pixels == forgetting.surface.pixels) << "frame " << frame;
      const DirtyRects a = TakeDirtyRects(knowing.surface);
      const DirtyRects b = TakeDirtyRects(forgetting.surface);
      ASSERT_EQ(a.count, b.count) << "frame " << frame;
      for (int i = 0; i < a.count; ++i) {
        ASSERT_EQ(a.rects[i].left, b.rects[i].left);
        ASSERT_EQ(a.rects[i].top, b.rects[i].top);
        ASSERT_EQ(a.rects[i].right, b.rects[i].right);
        ASSERT_EQ(a.rects[i].bottom, b.rects[i].bottom);
      }
    }
  }
}

}  // namespace
}  // namespace kalvestrin
