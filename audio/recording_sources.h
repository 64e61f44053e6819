#pragma once

#include <string>
#include <vector>

namespace kalvestrin {

// A sound card's recording selector: a list of recording sources of which one is selected.
class RecordingSources {
 public:
  virtual ~RecordingSources() = default;

  // How many sources the selector lists; 0 where the card has no selector.
  virtual int Count() = 0;

  // The name of source `index` (0 <= index < Count()); false where it cannot be read.
  virtual bool Name(int index, std::string& name) = 0;

  // Reads which sources are selected now (Count() entries); false where that fails.
  virtual bool ReadSelected(std::vector<bool>& selected) = 0;

  // Makes source `index` the only selected one; false where the card refuses.
  virtual bool SelectOnly(int index) = 0;
};

// More sources than this are taken for a broken selector.
inline constexpr int kMaxRecordingSources = 256;

// Makes the first source whose name contains "ix" (case-sensitive: a stereo or wave-out mix,
// what the computer plays) the only selected one. Returns true when such a source was found,
// whether or not the card took the selection; false, with nothing written, where there is no
// selector, no source, a name cannot be read or no name matches.
bool SelectFirstMixSource(RecordingSources& sources);

}  // namespace kalvestrin
