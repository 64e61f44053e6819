#pragma once

#include <QFontMetrics>
#include <QRect>

namespace kalvestrin {

// The dialog font's base units in pixels: the average width of the Latin letters, rounded, and
// the line height. A dialog unit is a quarter of the first horizontally, an eighth of the
// second vertically.
struct DialogBaseUnits {
  int x = 0;
  int y = 0;
};

DialogBaseUnits BaseUnitsOf(const QFontMetrics& metrics);

// A rectangle in dialog units in pixels, each value rounded to the nearest pixel (halves away
// from zero).
QRect DialogUnitsToPixels(const DialogBaseUnits& base, int x, int y, int width, int height);

}  // namespace kalvestrin
