#include "display/bar_meter.h"

#include <cmath>
#include <limits>

#include "display/bar_renderer.h"

namespace kalvestrin {

void UpdateBandBar(AnalyzerState& state, PixelSurface& surface, std::int32_t& held,
                   std::int32_t value, int x, int width) {
  if (value >= held) {
    held = value;
    if (value > state.layout.clientBottom && state.frameCounter < kAutoCalibrationFrames &&
        state.divisor < std::numeric_limits<std::int32_t>::max()) {
      ++state.divisor;
    }
    DrawBarRows(state, surface, value, x, width);
    return;
  }
  const double d = held * kDecayFactor;
  if (value >= d) {
    EraseBarRows(state, surface, held, value, x, width);
    held = value;
    return;
  }
  // The erase follows the double product, the stored height its single-precision rounding;
  // both lie below held, so neither can overflow.
  EraseBarRows(state, surface, held, static_cast<std::int32_t>(d), x, width);
  const float f = static_cast<float>(d);
  held = static_cast<std::int32_t>(std::fabs(f));
}

}  // namespace kalvestrin
