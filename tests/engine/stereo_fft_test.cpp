/*
 * Checks that the stereo transform gives the same bits as a plain one-channel transform, in both
 * of its forms, StereoFft and StereoFftPortable. The random and full-scale tests fill a Channels
 * and hand it to CheckAgainstReference, which compares the four output arrays byte by byte. Two
 * further tests judge by fixed answers instead: silence must give positive zeros, and a sine on
 * one bin must give a known magnitude.
 */
#include "analysis/stereo_fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "tests/engine/reference_fft.h"
#include "tests/engine/test_signals.h"

namespace kalvestrin {
namespace {

// The vectors are zero-filled at construction, so a test sets just the parts it needs and
// Channels{} is a silent block.
struct Channels {
  std::vector<float> leftRe = std::vector<float>(kFftSize);
  std::vector<float> leftIm = std::vector<float>(kFftSize);
  std::vector<float> rightRe = std::vector<float>(kFftSize);
  std::vector<float> rightIm = std::vector<float>(kFftSize);
};

void ExpectBitIdentical(const std::vector<float>& got, const std::vector<float>& want) {
  // Comparing bytes is stricter than ==: -0.0f and 0.0f differ here, while two NaNs of the same
  // bits match. got must hold at least as many floats as want.
  ASSERT_EQ(0, std::memcmp(got.data(), want.data(), want.size() * sizeof(float)));
}

// Runs both shipped forms of the transform and the literal one on the same input and compares
// every bit.
void CheckAgainstReference(const Channels& input) {
  Channels reference = input;
  ReferenceFftChannel(reference.leftRe.data(), reference.leftIm.data());
  ReferenceFftChannel(reference.rightRe.data(), reference.rightIm.data());
  for (auto* transform : {&StereoFft, &StereoFftPortable}) {
    // The transform works in place, so each form starts from its own copy of the input.
    Channels c = input;
    transform(c.leftRe.data(), c.leftIm.data(), c.rightRe.data(), c.rightIm.data());
    ExpectBitIdentical(c.leftRe, reference.leftRe);
    ExpectBitIdentical(c.leftIm, reference.leftIm);
    ExpectBitIdentical(c.rightRe, reference.rightRe);
    ExpectBitIdentical(c.rightIm, reference.rightIm);
  }
}

TEST(StereoFft, MatchesTheLiteralTransformBitForBit) {
  std::mt19937 rng(20261222);
  std::uniform_int_distribution<int> sample(-32768, 32767);
  std::uniform_real_distribution<float> anyFloat(-1e6f, 1e6f);
  for (int block = 0; block < 50; ++block) {
    Channels c;
    for (int i = 0; i < kFftSize; ++i) {
      c.leftRe[i] = static_cast<float>(sample(rng));
      c.rightRe[i] = static_cast<float>(sample(rng));
      // Later blocks also carry imaginary parts and non-integral values.
      if (block >= 25) {
        c.leftIm[i] = anyFloat(rng);
        // This replaces the whole number drawn above, so from block 25 on only the left real part
        // stays integral.
        c.rightRe[i] = anyFloat(rng);
        c.rightIm[i] = anyFloat(rng);
      }
    }
    CheckAgainstReference(c);
  }
}

TEST(StereoFft, MatchesTheLiteralTransformOnFullScaleAndSilentBlocks) {
  Channels fullScale;
  for (int i = 0; i < kFftSize; ++i) {
    // Alternating signs put nearly all of the left channel into bin 1024, while the constant right
    // channel falls into bin 0.
    fullScale.leftRe[i] = (i % 2) ? 32767.0f : -32768.0f;
    fullScale.rightRe[i] = -32768.0f;
  }
  CheckAgainstReference(fullScale);
  CheckAgainstReference(Channels{});
}

// A frame leaves the transform out for a silent block: that must change no bit of the result.
TEST(StereoFft, ASilentBlockGivesPositiveZeroInEveryBit) {
  const std::vector<float> zeros(kFftSize, 0.0f);
  for (auto* transform : {&StereoFft, &StereoFftPortable}) {
    Channels c;
    transform(c.leftRe.data(), c.leftIm.data(), c.rightRe.data(), c.rightIm.data());
    ExpectBitIdentical(c.leftRe, zeros);
    ExpectBitIdentical(c.leftIm, zeros);
    ExpectBitIdentical(c.rightRe, zeros);
    ExpectBitIdentical(c.rightIm, zeros);
  }
  Channels literal;
  ReferenceFftChannel(literal.leftRe.data(), literal.leftIm.data());
  ExpectBitIdentical(literal.leftRe, zeros);
  ExpectBitIdentical(literal.leftIm, zeros);
}

TEST(StereoFft, SineOnABinGivesItsMagnitude) {
  std::int16_t samples[kBlockFrames];
  testing::FillBinSine(samples, 100, 10000.0);
  Channels c;
  for (int i = 0; i < kFftSize; ++i) {
    c.leftRe[i] = samples[i];
    c.rightRe[i] = samples[i];
  }
  StereoFft(c.leftRe.data(), c.leftIm.data(), c.rightRe.data(), c.rightIm.data());
  const double magnitude =
      std::sqrt(double{c.leftRe[100]} * c.leftRe[100] + double{c.leftIm[100]} * c.leftIm[100]);
  // A sine of amplitude A sums to about A * 2048 / 2, here 10000 * 1024 = 10240000; the exact
  // figure lies 32 lower, with the samples rounded to whole numbers first.
  EXPECT_EQ(10239968.0, magnitude);
  // The channels never mix.
  EXPECT_EQ(c.leftRe, c.rightRe);
  EXPECT_EQ(c.leftIm, c.rightIm);
}

}  // namespace
}  // namespace kalvestrin
