/*
 * Maps resource numbers to string literals, so the returned views stay valid for the whole run.
 */
#include "resources/string_table.h"

#include "resources/resource_ids.h"

namespace kalvestrin {

std::string_view LoadResourceString(int id) {
  switch (id) {
    case kIdsAppTitle:
      return "kalvestrin 2.0 - FFT Stereo Spectrum Analyzer";
    case kIdcKalvestrin:
      return "KALVESTRIN";
  }
  return {};
}

}  // namespace kalvestrin
