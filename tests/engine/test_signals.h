#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>

#include "analysis/analyzer_state.h"

namespace kalvestrin::testing {

// round(amplitude * sin(2 pi f n / 44100)) for n = 0 to 2204.
inline void FillSine(std::int16_t* out, double hz, double amplitude) {
  for (int n = 0; n < kBlockFrames; ++n) {
    out[n] = static_cast<std::int16_t>(
        std::lround(amplitude * std::sin(2.0 * std::numbers::pi * hz * n / 44100.0)));
  }
}

inline void FillConstant(std::int16_t* out, std::int16_t value) {
  for (int n = 0; n < kBlockFrames; ++n) out[n] = value;
}

// A block whose samples all lie on bin `bin` of the 2048-point transform.
inline void FillBinSine(std::int16_t* out, int bin, double amplitude) {
  FillSine(out, bin * 44100.0 / 2048.0, amplitude);
}

}  // namespace kalvestrin::testing
