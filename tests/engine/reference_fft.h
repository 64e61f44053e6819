#pragma once

#include <cmath>
#include <utility>

// The transform written out literally, one channel after the other: bit-reversal reorder, then
// radix-2 butterflies with twiddles from the recurrence. The shipped transform must match it
// bit for bit.
inline void ReferenceFftChannel(float* re, float* im) {
  constexpr int n = 2048;
  int j = 0;
  for (int i = 0; i < n - 1; ++i) {
    if (i < j) {
      std::swap(re[i], re[j]);
      std::swap(im[i], im[j]);
    }
    int k = n / 2;
    while (k <= j) {
      j -= k;
      k /= 2;
    }
    j += k;
  }
  double c1 = -1.0;
  double c2 = 0.0;
  int l2 = 1;
  for (int stage = 0; stage < 11; ++stage) {
    const int l1 = l2;
    l2 *= 2;
    double u1 = 1.0;
    double u2 = 0.0;
    for (j = 0; j < l1; ++j) {
      for (int i = j; i < n; i += l2) {
        const int i1 = i + l1;
        const double t1 = u1 * re[i1] - u2 * im[i1];
        const double t2 = u1 * im[i1] + u2 * re[i1];
        re[i1] = re[i] - t1;
        im[i1] = im[i] - t2;
        re[i] = re[i] + t1;
        im[i] = im[i] + t2;
      }
      const double z = u1 * c1 - u2 * c2;
      u2 = u1 * c2 + u2 * c1;
      u1 = z;
    }
    c2 = -std::sqrt((1.0 - c1) / 2.0);
    c1 = std::sqrt((1.0 + c1) / 2.0);
  }
}
