#pragma once

#include <pulse/pulseaudio.h>

#include <chrono>
#include <cstddef>
#include <string>

#include "audio/capture_session.h"
#include "audio/tick_mainloop.h"

namespace kalvestrin {

// Frames that the server sends at a time at most: 23 ms. Smaller fragments wake the server and
// its graph more often; larger ones leave the newest sound older at a tick. PipeWire runs its
// graph in powers of two, and a fragment of any other size waits for a second period.
inline constexpr std::size_t kPulseFragmentFrames = 1024;

// Capture from the sound server through the PulseAudio client library (PipeWire serves it too):
// the monitor of the default output, followed when the default output changes, or the source
// named by PULSE_SOURCE where that is set. Driven by Poll() on the window's thread, through a
// main loop that never waits: no call waits for the server, and no thread of its own runs.
// Never starts a server; logs nothing.
class PulseCapture {
 public:
  enum class Status { kIdle, kConnecting, kRunning, kFailed };

  explicit PulseCapture(CaptureSession& session,
                        std::size_t fragmentFrames = kPulseFragmentFrames);
  ~PulseCapture();  // disconnects without waiting
  PulseCapture(const PulseCapture&) = delete;
  PulseCapture& operator=(const PulseCapture&) = delete;

  // Begins connecting to the server; Poll() carries it on.
  void Connect();

  // Takes what the server has sent since the last call into the session, without waiting, and
  // carries connecting, reopening and following on. kFailed: no server answered within about
  // 2 s, or the connection or a source that keeps failing was lost; call Disconnect(), then
  // Connect() again.
  Status Poll();

  void Disconnect();

 private:
  using Clock = std::chrono::steady_clock;

  void Drain();
  bool ContextGood() const;
  void RequestDefaultMonitor();
  bool OpenStream();
  void CloseStream();
  Status Fail();

  static void OnServerEvent(pa_context*, pa_subscription_event_type_t, std::uint32_t, void* self);
  static void OnServerInfo(pa_context*, const pa_server_info* info, void* self);
  static void OnSinkInfo(pa_context*, const pa_sink_info* info, int eol, void* self);
  static void OnReadable(pa_stream* stream, std::size_t readable, void* self);
  static void OnMoved(pa_stream*, void* self);

  CaptureSession& session_;
  const std::size_t fragmentFrames_;
  TickMainloop loop_;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  Status status_ = Status::kIdle;
  Clock::time_point deadline_{};     // for the step now waited for
  Clock::time_point lastLoss_{};     // when a running stream was last lost
  bool moved_ = false;               // the server moved the stream since the last look
  bool onPipeWire_ = false;          // the server is PipeWire's PulseAudio service
  std::string device_;               // the source recorded or to be recorded
  bool follow_ = false;              // whether device_ follows the default output
  std::string defaultMonitor_;       // the default output's monitor, as last answered
  bool monitorKnown_ = false;
  bool streamRan_ = false;
};

}  // namespace kalvestrin
