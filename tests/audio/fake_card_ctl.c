/* A sound card for tests, as an ALSA control plugin: a "Master Playback Volume" and one
 * enumerated control whose name, items and channels come from the configuration. Every value
 * written is appended to the file `log` ("write V0 V1 ..."), so that a test sees what the code
 * under test wrote. Configuration:
 *   type kalvestrin_fake
 *   element "Capture Source"              name of the enumerated control
 *   items [ "Microphone" "Stereo Mix" ]   its items (none: an enumerated control without items)
 *   channels 2
 *   current 0                             the item that the card reports as selected
 *   log "/path"                           where writes go
 *   fail_info_after -1                    information on the enumerated control fails from
 *                                         this call on (alsa-lib ignores a failing item name,
 *                                         so a name that cannot be read is a failing call)
 *   fail_read false                       whether reading the current value fails
 */
#include <alsa/asoundlib.h>
#include <alsa/control_external.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Items of the configuration beyond this number are dropped. */
#define MAX_ITEMS 64
#define MAX_CHANNELS 8

/* The values serve both as keys and as offsets in the element list, and an element's numid is its
   key plus one. Changing the order means changing fake_elem_list and fake_find_elem with it. */
enum { KEY_VOLUME = 0, KEY_SELECTOR = 1 };

/* One allocation holds the plugin's handle data and the card's state. The callbacks get only `ext`
   and come back to the card through its private_data. */
typedef struct {
  snd_ctl_ext_t ext;
  char element[64];
  /* Copies owned by the card; the first item_count entries are set, and fake_close frees them. */
  char* items[MAX_ITEMS];
  unsigned int item_count;
  unsigned int channels;
  unsigned int current[MAX_CHANNELS];
  long volume;
  char log[4096];
  long fail_info_after;
  /* Counts only while fail_info_after is zero or more. */
  long info_calls;
  int fail_read;
} fake_card_t;

/* Serves as the close callback and as the clean-up when creation fails. It needs private_data to
   be set, and since `ext` lies inside the card, `ext` is gone too once this returns. */
static void fake_close(snd_ctl_ext_t* ext) {
  fake_card_t* card = ext->private_data;
  for (unsigned int i = 0; i < card->item_count; ++i) free(card->items[i]);
  free(card);
}

static int fake_elem_count(snd_ctl_ext_t* ext) {
  (void)ext;
  /* Must agree with the offsets that fake_elem_list can name: the volume at 0 and the selector at
     1. */
  return 2;
}

static int fake_elem_list(snd_ctl_ext_t* ext, unsigned int offset, snd_ctl_elem_id_t* id) {
  fake_card_t* card = ext->private_data;
  snd_ctl_elem_id_set_interface(id, SND_CTL_ELEM_IFACE_MIXER);
  snd_ctl_elem_id_set_name(id, offset == KEY_VOLUME ? "Master Playback Volume" : card->element);
  return 0;
}

/* A caller may identify an element by number or by name alone. The number is tried first; without
   a matching one, the name decides. */
static snd_ctl_ext_key_t fake_find_elem(snd_ctl_ext_t* ext, const snd_ctl_elem_id_t* id) {
  fake_card_t* card = ext->private_data;
  const unsigned int numid = snd_ctl_elem_id_get_numid(id);
  if (numid == 1) return KEY_VOLUME;
  if (numid == 2) return KEY_SELECTOR;
  const char* name = snd_ctl_elem_id_get_name(id);
  /* The volume is compared first, so a selector configured with this same name could be reached
     only by its numid. */
  if (strcmp(name, "Master Playback Volume") == 0) return KEY_VOLUME;
  if (strcmp(name, card->element) == 0) return KEY_SELECTOR;
  return SND_CTL_EXT_KEY_NOT_FOUND;
}

static int fake_get_attribute(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, int* type,
                              unsigned int* acc, unsigned int* count) {
  fake_card_t* card = ext->private_data;
  *acc = SND_CTL_EXT_ACCESS_READWRITE;
  /* The count given here tells callers how many values to pass to the read and write callbacks, so
     both of those must use the same number of channels. */
  if (key == KEY_VOLUME) {
    *type = SND_CTL_ELEM_TYPE_INTEGER;
    *count = 1;
  } else {
    *type = SND_CTL_ELEM_TYPE_ENUMERATED;
    *count = card->channels;
  }
  return 0;
}

static int fake_get_integer_info(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, long* imin,
                                 long* imax, long* istep) {
  (void)ext;
  (void)key;
  *imin = 0;
  *imax = 100;
  *istep = 1;
  return 0;
}

static int fake_get_enumerated_info(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key,
                                    unsigned int* items) {
  fake_card_t* card = ext->private_data;
  (void)key;
  /* The first test short-circuits, so calls are counted only when failures are asked for. With
     fail_info_after 2, calls 0 and 1 succeed and the third and all later ones fail; with 0 the
     first one already fails. */
  if (card->fail_info_after >= 0 && card->info_calls++ >= card->fail_info_after) return -EIO;
  *items = card->item_count;
  return 0;
}

static int fake_get_enumerated_name(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, unsigned int item,
                                    char* name, size_t name_max_len) {
  fake_card_t* card = ext->private_data;
  (void)key;
  if (item >= card->item_count) return -EINVAL;
  /* A name longer than the caller's buffer is cut, and still ends in a null character. */
  snprintf(name, name_max_len, "%s", card->items[item]);
  return 0;
}

static int fake_read_integer(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, long* value) {
  (void)key;
  *value = ((fake_card_t*)ext->private_data)->volume;
  return 0;
}

static int fake_read_enumerated(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, unsigned int* items) {
  fake_card_t* card = ext->private_data;
  (void)key;
  if (card->fail_read) return -EIO;
  /* The configuration keeps channels between 1 and MAX_CHANNELS, so this never reads past the end
     of `current`. */
  memcpy(items, card->current, card->channels * sizeof *items);
  return 0;
}

/* Volume writes change only the stored value and leave no line in the log, so a test's log shows
   selector writes alone. */
static int fake_write_integer(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, long* value) {
  (void)key;
  ((fake_card_t*)ext->private_data)->volume = *value;
  return 1;
}

static int fake_write_enumerated(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, unsigned int* items) {
  fake_card_t* card = ext->private_data;
  (void)key;
  /* Opening in append mode and closing again for each write puts the whole line in the file before
     the call returns, so a test can read it at once. If the file cannot be opened, the write fails
     and the selection stays as it was. */
  FILE* log = fopen(card->log, "a");
  if (!log) return -EIO;
  fprintf(log, "write");
  /* Values are logged and stored as they come, without a check against item_count, so the log
     shows even an item that does not exist. Item 2 on both of two channels gives "write 2 2". */
  for (unsigned int ch = 0; ch < card->channels; ++ch) {
    fprintf(log, " %u", items[ch]);
    card->current[ch] = items[ch];
  }
  fprintf(log, "\n");
  fclose(log);
  /* A positive result reports a changed value, here even when the same items are written again. */
  return 1;
}

static int fake_read_event(snd_ctl_ext_t* ext, snd_ctl_elem_id_t* id, unsigned int* event_mask) {
  (void)ext;
  (void)id;
  (void)event_mask;
  /* No event is ever pending, so a reader is told to try again later. */
  return -EAGAIN;
}

/* Only integer and enumerated callbacks are set, since fake_get_attribute reports no other type.
   The table is static because the card keeps a pointer to it. */
static const snd_ctl_ext_callback_t fake_callbacks = {
    .close = fake_close,
    .elem_count = fake_elem_count,
    .elem_list = fake_elem_list,
    .find_elem = fake_find_elem,
    .get_attribute = fake_get_attribute,
    .get_integer_info = fake_get_integer_info,
    .get_enumerated_info = fake_get_enumerated_info,
    .get_enumerated_name = fake_get_enumerated_name,
    .read_integer = fake_read_integer,
    .read_enumerated = fake_read_enumerated,
    .write_integer = fake_write_integer,
    .write_enumerated = fake_write_enumerated,
    .read_event = fake_read_event,
};

/* The macro declares the plugin's open function, with the parameters handlep, name, root, conf and
   mode that the body uses. */
SND_CTL_PLUGIN_DEFINE_FUNC(kalvestrin_fake) {
  (void)root;
  /* Zeroed memory gives the starting state of what is not set below: no items, and reads that
     succeed. */
  fake_card_t* card = calloc(1, sizeof *card);
  if (!card) return -ENOMEM;
  /* The defaults come before the loop over the configuration, so a key that is absent or has an
     unusable value leaves them in place. */
  snprintf(card->element, sizeof card->element, "Capture Source");
  card->channels = 2;
  card->volume = 50;
  card->fail_info_after = -1;
  long current = 0;

  snd_config_iterator_t i, next;
  snd_config_for_each(i, next, conf) {
    snd_config_t* n = snd_config_iterator_entry(i);
    const char* id;
    if (snd_config_get_id(n, &id) < 0) continue;
    const char* text;
    long number;
    if (strcmp(id, "comment") == 0 || strcmp(id, "type") == 0 || strcmp(id, "hint") == 0) {
      continue;
    } else if (strcmp(id, "element") == 0 && snd_config_get_string(n, &text) >= 0) {
      snprintf(card->element, sizeof card->element, "%s", text);
    } else if (strcmp(id, "log") == 0 && snd_config_get_string(n, &text) >= 0) {
      snprintf(card->log, sizeof card->log, "%s", text);
    } else if (strcmp(id, "channels") == 0 && snd_config_get_integer(n, &number) >= 0 &&
               number >= 1 && number <= MAX_CHANNELS) {
      /* A number outside 1 to 8 fails the condition above and is ignored, which keeps the default
         of 2. */
      card->channels = (unsigned int)number;
    } else if (strcmp(id, "current") == 0 && snd_config_get_integer(n, &number) >= 0) {
      current = number;
    } else if (strcmp(id, "fail_info_after") == 0 && snd_config_get_integer(n, &number) >= 0) {
      card->fail_info_after = number;
    } else if (strcmp(id, "fail_read") == 0) {
      /* A value that is not a boolean gives a negative result and counts as false. */
      card->fail_read = snd_config_get_bool(n) > 0;
    } else if (strcmp(id, "items") == 0) {
      snd_config_iterator_t j, jnext;
      snd_config_for_each(j, jnext, n) {
        /* An entry that is not a string is skipped without leaving a gap, so the items after it
           move down by one index. */
        if (card->item_count < MAX_ITEMS &&
            snd_config_get_string(snd_config_iterator_entry(j), &text) >= 0) {
          /* The text belongs to the configuration tree, so the card takes a copy that can outlive
             it. */
          card->items[card->item_count++] = strdup(text);
        }
      }
    }
  }
  /* Done after the loop because "current" may stand before "channels" in the configuration, and
     only now is the number of channels final. */
  for (unsigned int ch = 0; ch < card->channels; ++ch) card->current[ch] = (unsigned int)current;

  card->ext.version = SND_CTL_EXT_VERSION;
  card->ext.card_idx = 0;
  snprintf(card->ext.id, sizeof card->ext.id, "Fake");
  snprintf(card->ext.driver, sizeof card->ext.driver, "fake");
  snprintf(card->ext.name, sizeof card->ext.name, "Fake card");
  snprintf(card->ext.longname, sizeof card->ext.longname, "Fake card for kalvestrin's tests");
  snprintf(card->ext.mixername, sizeof card->ext.mixername, "Fake mixer");
  /* There is no descriptor to wait on, in keeping with fake_read_event, which never has an event. */
  card->ext.poll_fd = -1;
  card->ext.callback = &fake_callbacks;
  /* Set before the creation call, since both the callbacks and the clean-up below find the card
     through it. */
  card->ext.private_data = card;
  int err = snd_ctl_ext_create(&card->ext, name, mode);
  if (err < 0) {
    /* After a failed creation the card is still owned here and is freed with its items; after a
       success that is left to the close callback. */
    fake_close(&card->ext);
    return err;
  }
  *handlep = card->ext.handle;
  return 0;
}

/* Exports the versioned symbol by which alsa-lib finds the open function; the name must match the
   one given to SND_CTL_PLUGIN_DEFINE_FUNC. */
SND_CTL_PLUGIN_SYMBOL(kalvestrin_fake);
