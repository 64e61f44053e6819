/*
 * Turns dialog units into pixels: BaseUnitsOf measures a font, and DialogUnitsToPixels scales the
 * four values of a rectangle by those measures.
 */
#include "app/dialog_units.h"

#include <QString>
#include <cstdint>

namespace kalvestrin {
namespace {

constexpr int kHorizontalUnitsPerBase = 4;
constexpr int kVerticalUnitsPerBase = 8;

// value * numerator / denominator, rounded half away from zero, without overflow.
int ScaleRounded(int value, int numerator, int denominator) {
  const std::int64_t product = std::int64_t{value} * numerator;
  // C++ division truncates toward zero, so half the divisor is added on the value's own side: 7
  // units at base 6 give (42 + 2) / 4 = 11 for 10.5.
  const std::int64_t half = denominator / 2;
  return static_cast<int>(product >= 0 ? (product + half) / denominator
                                       : (product - half) / denominator);
}

}  // namespace

// A total advance of 390 pixels gives 390 / 26 = 15, then (15 + 1) / 2 = 8 for 7.5.
DialogBaseUnits BaseUnitsOf(const QFontMetrics& metrics) {
  static const QString kAlphabet =
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  // The average of the 52 letters, rounded to the nearest pixel.
  const int average = (metrics.horizontalAdvance(kAlphabet) / 26 + 1) / 2;
  return {average, metrics.height()};
}

QRect DialogUnitsToPixels(const DialogBaseUnits& base, int x, int y, int width, int height) {
  return QRect(ScaleRounded(x, base.x, kHorizontalUnitsPerBase),
               ScaleRounded(y, base.y, kVerticalUnitsPerBase),
               ScaleRounded(width, base.x, kHorizontalUnitsPerBase),
               ScaleRounded(height, base.y, kVerticalUnitsPerBase));
}

}  // namespace kalvestrin
