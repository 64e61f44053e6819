// Capture from the sound server through the PulseAudio client library, on the capture thread's
// own main loop.
#include <pulse/pulseaudio.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "audio/capture_backends.h"

namespace kalvestrin {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kConnectTimeout = std::chrono::seconds(2);
constexpr int kLoopWakeupUs = 50000;  // how often the loop looks at the stop request and the clock
constexpr const char* kDefaultMonitor = "@DEFAULT_MONITOR@";
constexpr auto kRetryGap = std::chrono::seconds(1);

class PulseCapture {
 public:
  explicit PulseCapture(CaptureSession& session) : session_(session) {}
  ~PulseCapture() {
    CloseStream();
    if (context_) {
      pa_context_set_state_callback(context_, nullptr, nullptr);
      pa_context_set_subscribe_callback(context_, nullptr, nullptr);
      pa_context_disconnect(context_);
      pa_context_unref(context_);
    }
    if (loop_) pa_mainloop_free(loop_);
  }

  bool Run() {
    if (!Connect() || !OpenStream()) return false;
    session_.MarkRunning();
    while (!session_.Stopping()) {
      Iterate();
      if (!ContextGood()) break;
      const bool failed = pa_stream_get_state(stream_) != PA_STREAM_READY;
      const bool changed = follow_ && !defaultMonitor_.empty() && defaultMonitor_ != device_;
      if (!failed && !changed) continue;
      // A source that keeps failing is left to the thread's pace of retries.
      if (failed && Clock::now() - lastFailure_ < kRetryGap) break;
      if (failed) lastFailure_ = Clock::now();
      // The default output changed, or the recorded source went away (the server ends the
      // stream rather than move it): a new stream records the default output's monitor now.
      if (follow_) device_ = failed ? kDefaultMonitor : defaultMonitor_;
      CloseStream();
      if (!OpenStream()) break;
    }
    return true;
  }

 private:
  bool Connect() {
    loop_ = pa_mainloop_new();
    if (!loop_) return false;
    pa_proplist* props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "kalvestrin");
    pa_proplist_sets(props, PA_PROP_APPLICATION_ID, "kalvestrin");
    pa_proplist_sets(props, PA_PROP_APPLICATION_ICON_NAME, "kalvestrin");
    // A few kilobytes every 10 ms travel more cheaply in the socket messages than through
    // shared memory, which the library would map and unmap for every fragment.
    pa_proplist_sets(props, PA_PROP_CONTEXT_FORCE_DISABLE_SHM, "yes");
    context_ = pa_context_new_with_proplist(pa_mainloop_get_api(loop_), nullptr, props);
    pa_proplist_free(props);
    if (!context_) return false;
    // Starting a sound server is the session's business, not a spectrum display's.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return false;
    const Clock::time_point deadline = Clock::now() + kConnectTimeout;
    while (pa_context_get_state(context_) != PA_CONTEXT_READY) {
      if (!ContextGood() || session_.Stopping() || Clock::now() > deadline) return false;
      Iterate();
    }
    const char* source = std::getenv("PULSE_SOURCE");
    if (source && *source) {
      device_ = source;
      return true;
    }
    // The monitor is named, and the loop follows the default output itself.
    follow_ = true;
    pa_context_set_subscribe_callback(context_, &PulseCapture::OnServerEvent, this);
    if (pa_operation* op =
            pa_context_subscribe(context_, PA_SUBSCRIPTION_MASK_SERVER, nullptr, nullptr)) {
      pa_operation_unref(op);
    }
    RequestDefaultMonitor();
    while (!answered_) {
      if (!ContextGood() || session_.Stopping() || Clock::now() > deadline) return false;
      Iterate();
    }
    device_ = defaultMonitor_.empty() ? kDefaultMonitor : defaultMonitor_;
    return true;
  }

  bool OpenStream() {
    static constexpr pa_sample_spec kSpec = {PA_SAMPLE_S16NE, kCaptureRate, kCaptureChannels};
    stream_ = pa_stream_new(context_, "spectrum", &kSpec, nullptr);
    if (!stream_) return false;
    pa_stream_set_read_callback(stream_, &PulseCapture::OnReadable, this);
    pa_buffer_attr attr;
    std::memset(&attr, 0xff, sizeof attr);  // the server's choice, except:
    attr.fragsize = kCaptureFragmentFrames * kCaptureChannels * sizeof(std::int16_t);
    // VARIABLE_RATE keeps the server from switching an idle output to our rate, and
    // DONT_INHIBIT_AUTO_SUSPEND lets an idle output sleep as it would without us. DONT_MOVE: the
    // server would move the stream on its own rules (to a microphone, when an output goes
    // away), so this loop alone chooses the source, with a new stream.
    const auto flags = static_cast<pa_stream_flags_t>(
        PA_STREAM_ADJUST_LATENCY | PA_STREAM_VARIABLE_RATE | PA_STREAM_DONT_INHIBIT_AUTO_SUSPEND |
        PA_STREAM_DONT_MOVE);
    if (pa_stream_connect_record(stream_, device_.c_str(), &attr, flags) < 0) return false;
    const Clock::time_point deadline = Clock::now() + kConnectTimeout;
    while (pa_stream_get_state(stream_) != PA_STREAM_READY) {
      if (!ContextGood() || !PA_STREAM_IS_GOOD(pa_stream_get_state(stream_)) ||
          session_.Stopping() || Clock::now() > deadline) {
        return false;
      }
      Iterate();
    }
    if (const char* name = pa_stream_get_device_name(stream_)) device_ = name;
    return true;
  }

  void CloseStream() {
    if (!stream_) return;
    pa_stream_set_read_callback(stream_, nullptr, nullptr);
    pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
    stream_ = nullptr;
  }

  bool ContextGood() const { return PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)); }

  // Waits for the server at most kLoopWakeupUs; a stalled server or stream leaves silence.
  void Iterate() {
    if (pa_mainloop_prepare(loop_, kLoopWakeupUs) >= 0 && pa_mainloop_poll(loop_) >= 0) {
      pa_mainloop_dispatch(loop_);
    }
    session_.FillSilence(CaptureSession::kStallGap);
  }

  // Asks which monitor belongs to the default output now; the answer lands in defaultMonitor_
  // (left as it was where the server has no default output) and raises answered_.
  void RequestDefaultMonitor() {
    if (pa_operation* op = pa_context_get_server_info(context_, &PulseCapture::OnServerInfo, this)) {
      pa_operation_unref(op);
    }
  }

  static void OnServerEvent(pa_context*, pa_subscription_event_type_t, uint32_t, void* self) {
    static_cast<PulseCapture*>(self)->RequestDefaultMonitor();
  }

  static void OnServerInfo(pa_context* context, const pa_server_info* info, void* self) {
    pa_operation* op = nullptr;
    if (info && info->default_sink_name) {
      op = pa_context_get_sink_info_by_name(context, info->default_sink_name,
                                            &PulseCapture::OnSinkInfo, self);
    }
    if (op) {
      pa_operation_unref(op);
    } else {
      static_cast<PulseCapture*>(self)->answered_ = true;
    }
  }

  static void OnSinkInfo(pa_context*, const pa_sink_info* info, int eol, void* self) {
    auto* capture = static_cast<PulseCapture*>(self);
    if (eol) {
      capture->answered_ = true;  // a failed lookup also ends with eol
      return;
    }
    if (info && info->monitor_source_name) capture->defaultMonitor_ = info->monitor_source_name;
  }

  static void OnReadable(pa_stream* stream, size_t, void* self) {
    CaptureSession& session = static_cast<PulseCapture*>(self)->session_;
    constexpr std::size_t kFrameBytes = kCaptureChannels * sizeof(std::int16_t);
    while (pa_stream_readable_size(stream) > 0) {
      const void* data = nullptr;
      size_t bytes = 0;
      if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0) return;
      if (data) {
        session.Deliver(data, bytes / kFrameBytes);
      } else {
        session.DeliverSilence(bytes / kFrameBytes);  // a hole in the recording
      }
      pa_stream_drop(stream);
    }
  }

  CaptureSession& session_;
  pa_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  std::string device_;  // the source recorded
  bool follow_ = false;   // whether device_ follows the default output
  std::string defaultMonitor_;
  bool answered_ = false;
  Clock::time_point lastFailure_{};
};

}  // namespace

bool RunPulseCapture(CaptureSession& session) {
  PulseCapture capture(session);
  return capture.Run();
}

}  // namespace kalvestrin
