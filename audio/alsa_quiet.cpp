/*
 * Replaces alsa-lib's error handler, once per process, with one that drops each message.
 */
#include "audio/alsa_quiet.h"

#include <alsa/asoundlib.h>

#include <mutex>

namespace kalvestrin {
namespace {

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void SilenceAlsaErrors() {
  static std::once_flag once;
  std::call_once(once, [] { snd_lib_error_set_handler(&IgnoreAlsaError); });
}

}  // namespace kalvestrin
