#pragma once

#include <string_view>

namespace kalvestrin {

// The string resource with the given number, or an empty string for a number that has none.
// Each text fits the 100-character buffers the window loads them into.
std::string_view LoadResourceString(int id);

}  // namespace kalvestrin
