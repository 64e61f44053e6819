#pragma once

#include <cstdint>

namespace kalvestrin {

// A pixel or pen color, 0xFFRRGGBB: the layout of QImage::Format_RGB32, so the window can
// show the surface without converting it.
using Color = std::uint32_t;

constexpr Color MakeColor(int red, int green, int blue) {
  return 0xFF000000u | (static_cast<Color>(red & 0xFF) << 16) |
         (static_cast<Color>(green & 0xFF) << 8) | static_cast<Color>(blue & 0xFF);
}
inline constexpr Color kBlack = MakeColor(0, 0, 0);

constexpr int RedOf(Color c) { return static_cast<int>((c >> 16) & 0xFF); }
constexpr int GreenOf(Color c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int BlueOf(Color c) { return static_cast<int>(c & 0xFF); }

}  // namespace kalvestrin
