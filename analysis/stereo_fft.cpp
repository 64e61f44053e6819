#include "analysis/stereo_fft.h"

#include <cmath>
#include <cstdint>
#include <utility>

namespace kalvestrin {
namespace {

constexpr int kSwapCapacity = kFftSize / 2;

// The recurrence's twiddle values and the bit-reversal swaps, computed once by the very loops
// that would otherwise run in every transform, so every value is the same double in the same
// place. Stage s (l1 = 2^s) keeps its l1 twiddles at index l1 - 1.
struct FftTables {
  alignas(64) double u1[kFftSize - 1];
  alignas(64) double u2[kFftSize - 1];
  std::int16_t swapA[kSwapCapacity];
  std::int16_t swapB[kSwapCapacity];
  int swapCount = 0;
};

FftTables MakeTables() {
  FftTables t;
  int j = 0;
  for (int i = 0; i < kFftSize - 1; ++i) {
    if (i < j) {
      t.swapA[t.swapCount] = static_cast<std::int16_t>(i);
      t.swapB[t.swapCount] = static_cast<std::int16_t>(j);
      ++t.swapCount;
    }
    int k = kFftSize / 2;
    while (k <= j) {
      j -= k;
      k /= 2;
    }
    j += k;
  }
  double c1 = -1.0;
  double c2 = 0.0;
  for (int l1 = 1; l1 < kFftSize; l1 *= 2) {
    double u1 = 1.0;
    double u2 = 0.0;
    for (int k = 0; k < l1; ++k) {
      t.u1[l1 - 1 + k] = u1;
      t.u2[l1 - 1 + k] = u2;
      const double z = u1 * c1 - u2 * c2;
      u2 = u1 * c2 + u2 * c1;
      u1 = z;
    }
    // The minus sign makes this the forward transform.
    c2 = -std::sqrt((1.0 - c1) / 2.0);
    c1 = std::sqrt((1.0 + c1) / 2.0);
  }
  return t;
}

const FftTables& Tables() {
  static const FftTables tables = MakeTables();
  return tables;
}

[[gnu::always_inline]] inline void Butterfly(float* re, float* im, int i, int i1, double u1, double u2) {
  const double t1 = u1 * re[i1] - u2 * im[i1];
  const double t2 = u1 * im[i1] + u2 * re[i1];
  re[i1] = static_cast<float>(re[i] - t1);
  im[i1] = static_cast<float>(im[i] - t2);
  re[i] = static_cast<float>(re[i] + t1);
  im[i] = static_cast<float>(im[i] + t2);
}

// The butterflies of one stage are independent of each other, so they may run in any order and
// side by side; each still computes exactly its own textbook expression.
template <int kL1>
[[gnu::always_inline]] inline void ShortStage(float* lr, float* li, float* rr, float* ri, const FftTables& t) {
  for (int base = 0; base < kFftSize; base += 2 * kL1) {
    for (int j = 0; j < kL1; ++j) {
      const double u1 = t.u1[kL1 - 1 + j];
      const double u2 = t.u2[kL1 - 1 + j];
      Butterfly(lr, li, base + j, base + j + kL1, u1, u2);
      Butterfly(rr, ri, base + j, base + j + kL1, u1, u2);
    }
  }
}

[[gnu::always_inline]] inline void LongStage(
    float* __restrict lr, float* __restrict li, float* __restrict rr, float* __restrict ri,
    const double* __restrict w1, const double* __restrict w2, int l1) {
  for (int base = 0; base < kFftSize; base += 2 * l1) {
    float* __restrict lrA = lr + base;
    float* __restrict lrB = lr + base + l1;
    float* __restrict liA = li + base;
    float* __restrict liB = li + base + l1;
    float* __restrict rrA = rr + base;
    float* __restrict rrB = rr + base + l1;
    float* __restrict riA = ri + base;
    float* __restrict riB = ri + base + l1;
    // The two halves of a block never overlap.
#pragma GCC ivdep
    for (int j = 0; j < l1; ++j) {
      const double u1 = w1[j];
      const double u2 = w2[j];
      const double lt1 = u1 * lrB[j] - u2 * liB[j];
      const double lt2 = u1 * liB[j] + u2 * lrB[j];
      lrB[j] = static_cast<float>(lrA[j] - lt1);
      liB[j] = static_cast<float>(liA[j] - lt2);
      lrA[j] = static_cast<float>(lrA[j] + lt1);
      liA[j] = static_cast<float>(liA[j] + lt2);
      const double rt1 = u1 * rrB[j] - u2 * riB[j];
      const double rt2 = u1 * riB[j] + u2 * rrB[j];
      rrB[j] = static_cast<float>(rrA[j] - rt1);
      riB[j] = static_cast<float>(riA[j] - rt2);
      rrA[j] = static_cast<float>(rrA[j] + rt1);
      riA[j] = static_cast<float>(riA[j] + rt2);
    }
  }
}

// Wider vectors where the processor has them; the arithmetic, and so every result, is the same.
__attribute__((target_clones("avx2", "default"))) void Transform(float* leftRe, float* leftIm,
                                                                 float* rightRe, float* rightIm,
                                                                 const FftTables& t) {
  for (int s = 0; s < t.swapCount; ++s) {
    const int a = t.swapA[s];
    const int b = t.swapB[s];
    std::swap(leftRe[a], leftRe[b]);
    std::swap(leftIm[a], leftIm[b]);
    std::swap(rightRe[a], rightRe[b]);
    std::swap(rightIm[a], rightIm[b]);
  }
  ShortStage<1>(leftRe, leftIm, rightRe, rightIm, t);
  ShortStage<2>(leftRe, leftIm, rightRe, rightIm, t);
  for (int l1 = 4; l1 < kFftSize; l1 *= 2) {
    LongStage(leftRe, leftIm, rightRe, rightIm, t.u1 + l1 - 1, t.u2 + l1 - 1, l1);
  }
}

}  // namespace

void StereoFft(float* leftRe, float* leftIm, float* rightRe, float* rightIm) {
  Transform(leftRe, leftIm, rightRe, rightIm, Tables());
}

}  // namespace kalvestrin
