#include "analysis/stereo_fft.h"

#include <immintrin.h>

#include <cmath>
#include <cstdint>
#include <cstring>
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
  // Where the reorder fetches each entry from: after it, x[i] holds what was x[reversed[i]].
  std::int16_t reversed[kFftSize];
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
  for (int i = 0; i < kFftSize; ++i) t.reversed[i] = static_cast<std::int16_t>(i);
  for (int s = 0; s < t.swapCount; ++s) std::swap(t.reversed[t.swapA[s]], t.reversed[t.swapB[s]]);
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

void Butterfly(float* re, float* im, int i, int i1, double u1, double u2) {
  const double t1 = u1 * re[i1] - u2 * im[i1];
  const double t2 = u1 * im[i1] + u2 * re[i1];
  re[i1] = static_cast<float>(re[i] - t1);
  im[i1] = static_cast<float>(im[i] - t2);
  re[i] = static_cast<float>(re[i] + t1);
  im[i] = static_cast<float>(im[i] + t2);
}

// The butterflies of one stage are independent of each other, so they may run in any order and
// side by side; each still computes exactly its own textbook expression. Stage l1 takes its
// twiddles from index l1 - 1 on.
void Stage(float* re, float* im, const FftTables& t, int l1) {
  for (int base = 0; base < kFftSize; base += 2 * l1) {
    for (int j = 0; j < l1; ++j) {
      Butterfly(re, im, base + j, base + j + l1, t.u1[l1 - 1 + j], t.u2[l1 - 1 + j]);
    }
  }
}

void BitReverse(float* leftRe, float* leftIm, float* rightRe, float* rightIm, const FftTables& t) {
  for (int s = 0; s < t.swapCount; ++s) {
    const int a = t.swapA[s];
    const int b = t.swapB[s];
    std::swap(leftRe[a], leftRe[b]);
    std::swap(leftIm[a], leftIm[b]);
    std::swap(rightRe[a], rightRe[b]);
    std::swap(rightIm[a], rightIm[b]);
  }
}

void TransformGeneric(float* leftRe, float* leftIm, float* rightRe, float* rightIm,
                      const FftTables& t) {
  BitReverse(leftRe, leftIm, rightRe, rightIm, t);
  for (int l1 = 1; l1 < kFftSize; l1 *= 2) {
    Stage(leftRe, leftIm, t, l1);
    Stage(rightRe, rightIm, t, l1);
  }
}

// AVX2: four doubles a vector. The first two stages work on groups of four neighbours, so four
// groups are transposed into registers, taken through both stages (rounding to float between
// them, as the arrays would) and stored back.
struct Avx2Complex {
  __m256d re;
  __m256d im;
};

[[gnu::target("avx2")]] inline __m256d RoundToFloat(__m256d v) {
  return _mm256_cvtps_pd(_mm256_cvtpd_ps(v));
}

// a <- a + u b, b <- a - u b, each part rounded to float.
[[gnu::target("avx2")]] inline void ButterflyAvx2(Avx2Complex& a, Avx2Complex& b, __m256d u1,
                                                  __m256d u2) {
  const __m256d t1 = _mm256_sub_pd(_mm256_mul_pd(u1, b.re), _mm256_mul_pd(u2, b.im));
  const __m256d t2 = _mm256_add_pd(_mm256_mul_pd(u1, b.im), _mm256_mul_pd(u2, b.re));
  b.re = RoundToFloat(_mm256_sub_pd(a.re, t1));
  b.im = RoundToFloat(_mm256_sub_pd(a.im, t2));
  a.re = RoundToFloat(_mm256_add_pd(a.re, t1));
  a.im = RoundToFloat(_mm256_add_pd(a.im, t2));
}

// Entry `at` of the reordered channel and of the three groups after it, as doubles.
[[gnu::target("avx2")]] inline __m256d Fetch(const FftTables& t, const float* source, int at) {
  const std::int16_t* from = t.reversed + at;
  return _mm256_cvtps_pd(
      _mm_setr_ps(source[from[0]], source[from[4]], source[from[8]], source[from[12]]));
}

// The reorder and the first two stages in one pass: entries are fetched from their reordered
// places in a copy of the channel, so that register k holds entry k of four neighbouring groups.
[[gnu::target("avx2")]] void ReorderAndFirstTwoStagesAvx2(float* re, float* im,
                                                          const FftTables& t) {
  alignas(32) float sourceRe[kFftSize];
  alignas(32) float sourceIm[kFftSize];
  std::memcpy(sourceRe, re, sizeof sourceRe);
  std::memcpy(sourceIm, im, sizeof sourceIm);
  const __m256d s1u1 = _mm256_set1_pd(t.u1[0]);
  const __m256d s1u2 = _mm256_set1_pd(t.u2[0]);
  const __m256d s2u1a = _mm256_set1_pd(t.u1[1]);
  const __m256d s2u2a = _mm256_set1_pd(t.u2[1]);
  const __m256d s2u1b = _mm256_set1_pd(t.u1[2]);
  const __m256d s2u2b = _mm256_set1_pd(t.u2[2]);
  for (int base = 0; base < kFftSize; base += 16) {
    Avx2Complex x0{Fetch(t, sourceRe, base), Fetch(t, sourceIm, base)};
    Avx2Complex x1{Fetch(t, sourceRe, base + 1), Fetch(t, sourceIm, base + 1)};
    Avx2Complex x2{Fetch(t, sourceRe, base + 2), Fetch(t, sourceIm, base + 2)};
    Avx2Complex x3{Fetch(t, sourceRe, base + 3), Fetch(t, sourceIm, base + 3)};
    ButterflyAvx2(x0, x1, s1u1, s1u2);
    ButterflyAvx2(x2, x3, s1u1, s1u2);
    ButterflyAvx2(x0, x2, s2u1a, s2u2a);
    ButterflyAvx2(x1, x3, s2u1b, s2u2b);
    __m128 r0 = _mm256_cvtpd_ps(x0.re);
    __m128 r1 = _mm256_cvtpd_ps(x1.re);
    __m128 r2 = _mm256_cvtpd_ps(x2.re);
    __m128 r3 = _mm256_cvtpd_ps(x3.re);
    __m128 i0 = _mm256_cvtpd_ps(x0.im);
    __m128 i1 = _mm256_cvtpd_ps(x1.im);
    __m128 i2 = _mm256_cvtpd_ps(x2.im);
    __m128 i3 = _mm256_cvtpd_ps(x3.im);
    // Back to four neighbouring groups of four.
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    _MM_TRANSPOSE4_PS(i0, i1, i2, i3);
    _mm_storeu_ps(re + base, r0);
    _mm_storeu_ps(re + base + 4, r1);
    _mm_storeu_ps(re + base + 8, r2);
    _mm_storeu_ps(re + base + 12, r3);
    _mm_storeu_ps(im + base, i0);
    _mm_storeu_ps(im + base + 4, i1);
    _mm_storeu_ps(im + base + 8, i2);
    _mm_storeu_ps(im + base + 12, i3);
  }
}

// One stage with l1 >= 4 on one channel: four butterflies a vector, twiddles j to j + 3.
[[gnu::target("avx2")]] void LongStageAvx2(float* re, float* im, const double* w1, const double* w2,
                                           int l1) {
  for (int base = 0; base < kFftSize; base += 2 * l1) {
    float* reA = re + base;
    float* imA = im + base;
    float* reB = reA + l1;
    float* imB = imA + l1;
    for (int j = 0; j < l1; j += 4) {
      Avx2Complex a{_mm256_cvtps_pd(_mm_loadu_ps(reA + j)), _mm256_cvtps_pd(_mm_loadu_ps(imA + j))};
      Avx2Complex b{_mm256_cvtps_pd(_mm_loadu_ps(reB + j)), _mm256_cvtps_pd(_mm_loadu_ps(imB + j))};
      const __m256d u1 = _mm256_loadu_pd(w1 + j);
      const __m256d u2 = _mm256_loadu_pd(w2 + j);
      const __m256d t1 = _mm256_sub_pd(_mm256_mul_pd(u1, b.re), _mm256_mul_pd(u2, b.im));
      const __m256d t2 = _mm256_add_pd(_mm256_mul_pd(u1, b.im), _mm256_mul_pd(u2, b.re));
      _mm_storeu_ps(reB + j, _mm256_cvtpd_ps(_mm256_sub_pd(a.re, t1)));
      _mm_storeu_ps(imB + j, _mm256_cvtpd_ps(_mm256_sub_pd(a.im, t2)));
      _mm_storeu_ps(reA + j, _mm256_cvtpd_ps(_mm256_add_pd(a.re, t1)));
      _mm_storeu_ps(imA + j, _mm256_cvtpd_ps(_mm256_add_pd(a.im, t2)));
    }
  }
}

[[gnu::target("avx2")]] void TransformAvx2(float* leftRe, float* leftIm, float* rightRe,
                                           float* rightIm, const FftTables& t) {
  ReorderAndFirstTwoStagesAvx2(leftRe, leftIm, t);
  ReorderAndFirstTwoStagesAvx2(rightRe, rightIm, t);
  for (int l1 = 4; l1 < kFftSize; l1 *= 2) {
    LongStageAvx2(leftRe, leftIm, t.u1 + l1 - 1, t.u2 + l1 - 1, l1);
    LongStageAvx2(rightRe, rightIm, t.u1 + l1 - 1, t.u2 + l1 - 1, l1);
  }
}

using TransformFunction = void (*)(float*, float*, float*, float*, const FftTables&);

TransformFunction ChooseTransform() {
  return __builtin_cpu_supports("avx2") ? TransformAvx2 : TransformGeneric;
}

}  // namespace

void StereoFft(float* leftRe, float* leftIm, float* rightRe, float* rightIm) {
  static const TransformFunction transform = ChooseTransform();
  transform(leftRe, leftIm, rightRe, rightIm, Tables());
}

void StereoFftPortable(float* leftRe, float* leftIm, float* rightRe, float* rightIm) {
  TransformGeneric(leftRe, leftIm, rightRe, rightIm, Tables());
}

}  // namespace kalvestrin
