#include "audio/mix_source.h"

#include "audio/alsa_recording_sources.h"

namespace kalvestrin {

bool SelectMixSource() {
  // Kept open until the process ends.
  static const std::unique_ptr<AlsaRecordingSources> sources = OpenFirstCardSources();
  return sources && SelectFirstMixSource(*sources);
}

}  // namespace kalvestrin
