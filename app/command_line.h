#pragma once

#include <optional>
#include <ostream>
#include <span>

namespace kalvestrin {

// The program needs no arguments. "--help" and "--version" print one line to `out` and give
// the exit status 0; every other argument is ignored (nullopt: start the program). `args` is
// argv without the program's name. Runs before any window system is needed.
std::optional<int> HandleInformationArguments(std::span<const char* const> args, std::ostream& out);

}  // namespace kalvestrin
