/*
 * Scans the arguments in order and lets the first recognised one decide: its line goes to the
 * stream and the result is exit status 0, while a scan without a match gives an empty optional.
 */
#include "app/command_line.h"

#include <string_view>

namespace kalvestrin {
namespace {

constexpr std::string_view kHelpLine =
    "Usage: kalvestrin - shows a live stereo spectrum of the sound the computer plays; no "
    "options needed (View > Calibrate sets the scale).";

}  // namespace

std::optional<int> HandleInformationArguments(std::span<const char* const> args,
                                              std::ostream& out) {
  for (const char* arg : args) {
    // A string_view cannot be built from a null pointer.
    if (arg == nullptr) continue;
    const std::string_view a(arg);
    if (a == "--help") {
      out << kHelpLine << '\n';
      return 0;
    }
    if (a == "--version") {
      out << "kalvestrin " << KALVESTRIN_VERSION << '\n';
      return 0;
    }
  }
  return std::nullopt;
}

}  // namespace kalvestrin
