#pragma once

namespace kalvestrin {

// Keeps alsa-lib from printing its errors on stderr: the program reports nothing. Idempotent;
// any thread.
void SilenceAlsaErrors();

}  // namespace kalvestrin
