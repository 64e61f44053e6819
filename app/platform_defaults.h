#pragma once

namespace kalvestrin {

// Sets, before the QApplication exists, the Qt settings that make presenting frames cheapest on
// this platform, where the user has not set them. On X11: no shared-memory images, whose
// completion event costs the window's thread and Qt's X thread a wake-up each per frame, while
// the few changed rows travel as cheaply in the request.
void ApplyPlatformDefaults();

}  // namespace kalvestrin
