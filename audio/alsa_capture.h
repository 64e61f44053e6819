#pragma once

#include <cstddef>
#include <cstdint>

#include "audio/capture_session.h"

struct _snd_pcm;

namespace kalvestrin {

// Capture from an ALSA device, where no sound server answers. Opening and closing run on a
// short-lived thread of their own, since a device routed through a sound server's plugin can
// wait on that server without end; reading runs in Poll() on the window's thread and never
// waits. Logs nothing.
class AlsaCapture {
 public:
  enum class Status { kIdle, kOpening, kRunning, kFailed };

  explicit AlsaCapture(CaptureSession& session);
  ~AlsaCapture();  // closes without waiting; an opening still under way is left to end alone
  AlsaCapture(const AlsaCapture&) = delete;
  AlsaCapture& operator=(const AlsaCapture&) = delete;

  // Begins opening `device`, a name that lives as long as the process; false (and nothing
  // begun) while an earlier opening still waits.
  bool Open(const char* device);

  // Takes what the device has recorded since the last call into the session, without waiting.
  // kFailed: the device did not open or its stream broke; call Close().
  Status Poll();

  // Closes the device, or gives up an opening under way (its device is closed when it opens).
  void Close();

  // Whether an opening is still under way, perhaps given up.
  bool OpeningPending() const;

 private:
  struct Opening;
  static constexpr int kMaxOpenings = 4;  // openings that may wait at once, in all objects

  CaptureSession& session_;
  Opening* opening_ = nullptr;
  _snd_pcm* pcm_ = nullptr;  // the open device, once the opening has handed it over
  Status status_ = Status::kIdle;
  static constexpr std::size_t kReadFrames = 1024;
  std::int16_t buffer_[kReadFrames * kCaptureChannels];
};

}  // namespace kalvestrin
