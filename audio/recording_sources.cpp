#include "audio/recording_sources.h"

namespace kalvestrin {
namespace {

constexpr const char* kMixPattern = "ix";

}  // namespace

bool SelectFirstMixSource(RecordingSources& sources) {
  const int count = sources.Count();
  if (count <= 0 || count > kMaxRecordingSources) return false;
  std::vector<std::string> names(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    if (!sources.Name(i, names[static_cast<std::size_t>(i)])) return false;
  }
  int mix = -1;
  for (int i = 0; i < count && mix < 0; ++i) {
    if (names[static_cast<std::size_t>(i)].find(kMixPattern) != std::string::npos) mix = i;
  }
  if (mix < 0) return false;
  // The current selection is read as a card expects, but what is written does not depend on it.
  std::vector<bool> selected(static_cast<std::size_t>(count), false);
  sources.ReadSelected(selected);
  sources.SelectOnly(mix);
  return true;
}

}  // namespace kalvestrin
