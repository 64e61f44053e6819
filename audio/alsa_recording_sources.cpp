/*
 * Finds the mixer control that selects a sound card's recording source, and reads or switches it
 * through alsa-lib. Open calls FindSelector once, which stores the control's id, item count and
 * channel count for the other methods. Without a matching control selector_ stays null: Count then
 * gives 0, and Name, ReadSelected and SelectOnly return false.
 */
#include "audio/alsa_recording_sources.h"

#include <string>

#include "audio/alsa_quiet.h"

namespace kalvestrin {
namespace {

// The names that drivers give their capture-source selector, most usual first.
constexpr const char* kSelectorNames[] = {"Capture Source", "Input Source", "Capture Input Source",
                                          "PCM Capture Source", "Capture Mux"};

}  // namespace

// Null means that the card's control device did not open; a card without a selector still gives an
// object. The object owns ctl from its construction and closes it.
std::unique_ptr<AlsaRecordingSources> AlsaRecordingSources::Open(const char* ctlName) {
  SilenceAlsaErrors();
  snd_ctl_t* ctl = nullptr;
  if (snd_ctl_open(&ctl, ctlName, 0) < 0) return nullptr;
  std::unique_ptr<AlsaRecordingSources> sources(new AlsaRecordingSources(ctl));
  sources->FindSelector();
  return sources;
}

AlsaRecordingSources::AlsaRecordingSources(snd_ctl_t* ctl) : ctl_(ctl) {}

AlsaRecordingSources::~AlsaRecordingSources() {
  if (selector_) snd_ctl_elem_id_free(selector_);
  snd_ctl_close(ctl_);
}

// Keeps the readable enumerated control whose name comes earliest in kSelectorNames. A failure on
// the way leaves the best match so far, or none.
void AlsaRecordingSources::FindSelector() {
  snd_ctl_elem_list_t* list = nullptr;
  if (snd_ctl_elem_list_malloc(&list) < 0) return;
  snd_ctl_elem_info_t* info = nullptr;
  if (snd_ctl_elem_info_malloc(&info) < 0) {
    snd_ctl_elem_list_free(list);
    return;
  }
  // The first listing only learns the number of controls, as the list has no room yet; the second
  // fills in their ids.
  if (snd_ctl_elem_list(ctl_, list) >= 0 &&
      snd_ctl_elem_list_alloc_space(list, snd_ctl_elem_list_get_count(list)) >= 0 &&
      snd_ctl_elem_list(ctl_, list) >= 0) {
    const unsigned int used = snd_ctl_elem_list_get_used(list);
    int best = -1;  // position in kSelectorNames
    for (unsigned int i = 0; i < used; ++i) {
      if (snd_ctl_elem_list_get_interface(list, i) != SND_CTL_ELEM_IFACE_MIXER) continue;
      const std::string name = snd_ctl_elem_list_get_name(list, i);
      int rank = -1;
      for (int k = 0; k < static_cast<int>(std::size(kSelectorNames)); ++k) {
        if (name == kSelectorNames[k]) rank = k;
      }
      // A lower rank wins: "Capture Source" (0) replaces an "Input Source" (1) found before it,
      // but not the reverse. Of controls with the same name the first usable one stays.
      if (rank < 0 || (best >= 0 && rank >= best)) continue;
      snd_ctl_elem_info_set_numid(info, snd_ctl_elem_list_get_numid(list, i));
      if (snd_ctl_elem_info(ctl_, info) < 0 ||
          snd_ctl_elem_info_get_type(info) != SND_CTL_ELEM_TYPE_ENUMERATED ||
          !snd_ctl_elem_info_is_readable(info)) {
        continue;
      }
      // Allocated for the first match only; a better one overwrites the same id.
      if (!selector_ && snd_ctl_elem_id_malloc(&selector_) < 0) break;
      snd_ctl_elem_info_get_id(info, selector_);
      items_ = snd_ctl_elem_info_get_items(info);
      channels_ = snd_ctl_elem_info_get_count(info);
      // Set only after the checks above, so an unusable control does not shut out a usable one of
      // higher rank.
      best = rank;
    }
  }
  snd_ctl_elem_info_free(info);
  snd_ctl_elem_list_free_space(list);
  snd_ctl_elem_list_free(list);
}

int AlsaRecordingSources::Count() {
  if (!selector_) return 0;
  // A driver's absurd count is passed on as one, for the rule to refuse.
  return items_ > static_cast<unsigned int>(kMaxRecordingSources) ? kMaxRecordingSources + 1
                                                                    : static_cast<int>(items_);
}

bool AlsaRecordingSources::Name(int index, std::string& name) {
  if (!selector_ || index < 0 || static_cast<unsigned int>(index) >= items_) return false;
  snd_ctl_elem_info_t* info;
  snd_ctl_elem_info_alloca(&info);
  snd_ctl_elem_info_set_id(info, selector_);
  // One query returns the name of one item, so the item must be set before it.
  snd_ctl_elem_info_set_item(info, static_cast<unsigned int>(index));
  if (snd_ctl_elem_info(ctl_, info) < 0) return false;
  const char* itemName = snd_ctl_elem_info_get_item_name(info);
  if (!itemName) return false;
  name = itemName;
  return true;
}

// Channels may differ: with 4 items, channel 0 on item 2 and channel 1 on item 0, items 0 and 2
// are true.
bool AlsaRecordingSources::ReadSelected(std::vector<bool>& selected) {
  if (!selector_) return false;
  snd_ctl_elem_value_t* value;
  snd_ctl_elem_value_alloca(&value);
  snd_ctl_elem_value_set_id(value, selector_);
  if (snd_ctl_elem_read(ctl_, value) < 0) return false;
  // With more than kMaxRecordingSources items the result is empty, though the call still returns
  // true.
  selected.assign(items_ > static_cast<unsigned int>(kMaxRecordingSources) ? 0 : items_, false);
  for (unsigned int ch = 0; ch < channels_; ++ch) {
    const unsigned int item = snd_ctl_elem_value_get_enumerated(value, ch);
    // An item number beyond the list is ignored instead of written outside the vector.
    if (item < selected.size()) selected[item] = true;
  }
  return true;
}

bool AlsaRecordingSources::SelectOnly(int index) {
  if (!selector_ || index < 0 || static_cast<unsigned int>(index) >= items_) return false;
  snd_ctl_elem_value_t* value;
  snd_ctl_elem_value_alloca(&value);
  snd_ctl_elem_value_set_id(value, selector_);
  // Every channel gets the same item, so that no other source stays selected on one of them.
  for (unsigned int ch = 0; ch < channels_; ++ch) {
    snd_ctl_elem_value_set_enumerated(value, ch, static_cast<unsigned int>(index));
  }
  // alsa-lib returns a positive number when the value changed and 0 when it was already set; both
  // are success.
  return snd_ctl_elem_write(ctl_, value) >= 0;
}

std::unique_ptr<AlsaRecordingSources> OpenFirstCardSources() {
  SilenceAlsaErrors();
  // -1 asks snd_card_next for the first card, and is also what it leaves when there is none.
  int card = -1;
  // Cards are found through /dev/snd; where none is listed, card 0 may still be configured.
  if (snd_card_next(&card) < 0 || card < 0) card = 0;
  const std::string name = "hw:" + std::to_string(card);
  return AlsaRecordingSources::Open(name.c_str());
}

}  // namespace kalvestrin
