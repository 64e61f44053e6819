#pragma once

namespace kalvestrin {

inline constexpr int kFftSize = 2048;

// Forward, unnormalised 2048-point transform of both channels in place: bin k of a channel is
// re[k] + i im[k] = sum over n of x[n] e^(-2 pi i n k / 2048). Single-precision arrays, double
// arithmetic, every result bit-identical to the textbook radix-2 form with recurrence twiddles.
// Each array holds at least kFftSize floats; entries beyond are not touched.
void StereoFft(float* leftRe, float* leftIm, float* rightRe, float* rightIm);

// The same transform without processor-specific vector code, which StereoFft runs where the
// processor lacks AVX2. Same results, bit for bit.
void StereoFftPortable(float* leftRe, float* leftIm, float* rightRe, float* rightIm);

}  // namespace kalvestrin
