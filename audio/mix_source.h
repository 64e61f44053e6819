#pragma once

namespace kalvestrin {

// Makes the first recording source of the first sound card's capture-source selector whose name
// contains "ix" (its stereo mix) the only selected one, so that a card without a sound server
// records what it plays. Returns true when such a source was found (whether or not the card took
// it); false, changing nothing, where there is no card, no selector or no such source. The
// mixer stays open for the program's life. Called once at start-up, before OpenCaptureStream().
bool SelectMixSource();

}  // namespace kalvestrin
