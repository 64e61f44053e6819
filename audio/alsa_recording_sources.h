#pragma once

#include <alsa/asoundlib.h>

#include <memory>

#include "audio/recording_sources.h"

namespace kalvestrin {

// The recording selector of one ALSA card: its enumerated capture-source control ("Capture
// Source", "Input Source" and the like), whose items are the sources. Selecting an item sets
// every channel of the control to it.
class AlsaRecordingSources final : public RecordingSources {
 public:
  // The card behind control device `ctlName` ("hw:0"); nullptr where it cannot be opened. A card
  // without a capture-source control is opened and lists no sources.
  static std::unique_ptr<AlsaRecordingSources> Open(const char* ctlName);
  ~AlsaRecordingSources() override;

  int Count() override;
  bool Name(int index, std::string& name) override;
  bool ReadSelected(std::vector<bool>& selected) override;
  bool SelectOnly(int index) override;

 private:
  explicit AlsaRecordingSources(snd_ctl_t* ctl);
  void FindSelector();

  snd_ctl_t* ctl_;
  snd_ctl_elem_id_t* selector_ = nullptr;  // null where the card has none
  unsigned int items_ = 0;
  unsigned int channels_ = 0;
};

// The control device of the first sound card ("hw:N").
std::unique_ptr<AlsaRecordingSources> OpenFirstCardSources();

}  // namespace kalvestrin
