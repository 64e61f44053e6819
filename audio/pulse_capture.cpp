#include "audio/pulse_capture.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace kalvestrin {
namespace {

// A server that takes the connection but does not answer within this time counts as absent.
constexpr auto kAnswerTimeout = std::chrono::seconds(2);
// A source lost again within this time is left to the caller's pace of retries.
constexpr auto kReopenGap = std::chrono::seconds(1);
// The server keeps at most this many fragments that were not sent yet.
constexpr std::uint32_t kQueuedFragments = 4;
constexpr const char* kDefaultMonitor = "@DEFAULT_MONITOR@";

}  // namespace

PulseCapture::PulseCapture(CaptureSession& session, std::size_t fragmentFrames)
    : session_(session), fragmentFrames_(fragmentFrames) {
  // Room for any source name, so that following the server allocates nothing.
  constexpr std::size_t kNameCapacity = 256;
  device_.reserve(kNameCapacity);
  defaultMonitor_.reserve(kNameCapacity);
}

PulseCapture::~PulseCapture() { Disconnect(); }

void PulseCapture::Connect() {
  Disconnect();
  status_ = Status::kConnecting;
  deadline_ = Clock::now() + kAnswerTimeout;
  pa_proplist* props = pa_proplist_new();
  pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "kalvestrin");
  pa_proplist_sets(props, PA_PROP_APPLICATION_ID, "kalvestrin");
  pa_proplist_sets(props, PA_PROP_APPLICATION_ICON_NAME, "kalvestrin");
  // A few kilobytes per fragment travel more cheaply in the socket messages than through
  // shared memory, which the library would map and unmap for every fragment.
  pa_proplist_sets(props, PA_PROP_CONTEXT_FORCE_DISABLE_SHM, "yes");
  context_ = pa_context_new_with_proplist(loop_.api(), nullptr, props);
  pa_proplist_free(props);
  // Starting a sound server is the session's business, not a spectrum display's.
  if (!context_ || pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    status_ = Status::kFailed;
  }
}

void PulseCapture::Disconnect() {
  CloseStream();
  if (context_) {
    pa_context_set_subscribe_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    context_ = nullptr;
  }
  status_ = Status::kIdle;
  device_.clear();
  follow_ = monitorKnown_ = streamRan_ = onPipeWire_ = false;
  defaultMonitor_.clear();
}

void PulseCapture::Drain() { loop_.Dispatch(); }

bool PulseCapture::ContextGood() const {
  return context_ && PA_CONTEXT_IS_GOOD(pa_context_get_state(context_));
}

PulseCapture::Status PulseCapture::Fail() {
  CloseStream();
  status_ = Status::kFailed;
  return status_;
}

PulseCapture::Status PulseCapture::Poll() {
  if (status_ == Status::kIdle || status_ == Status::kFailed) return status_;
  Drain();
  const Clock::time_point now = Clock::now();
  if (!ContextGood()) return Fail();
  if (pa_context_get_state(context_) != PA_CONTEXT_READY) {
    return now > deadline_ ? Fail() : status_;
  }

  if (device_.empty() && !follow_) {
    const char* source = std::getenv("PULSE_SOURCE");
    if (source && *source) {
      device_ = source;
    } else {
      // The monitor is looked up by name and followed here: the server would otherwise move
      // the stream by its own rules, and PipeWire takes no alias together with DONT_MOVE.
      follow_ = true;
      pa_context_set_subscribe_callback(context_, &PulseCapture::OnServerEvent, this);
      if (pa_operation* op =
              pa_context_subscribe(context_, PA_SUBSCRIPTION_MASK_SERVER, nullptr, nullptr)) {
        pa_operation_unref(op);
      }
      RequestDefaultMonitor();
      return status_;
    }
  }

  if (stream_) {
    const pa_stream_state_t state = pa_stream_get_state(stream_);
    if (state == PA_STREAM_READY) {
      if (!streamRan_) {
        streamRan_ = true;
        status_ = Status::kRunning;
        session_.MarkRunning();
      }
      const char* recorded = moved_ ? pa_stream_get_device_name(stream_) : nullptr;
      moved_ = false;
      // PipeWire's session manager moves the stream to a new default output's monitor itself,
      // which is all the following there is: its PulseAudio service may go on answering this
      // connection with the old default for many seconds.
      if (onPipeWire_) {
        if (recorded) device_ = recorded;
        return status_;
      }
      // A new default output: its monitor from now on. A stream that the server moved
      // elsewhere is opened anew on the source wanted.
      const bool elsewhere = recorded && device_ != recorded;
      if (!elsewhere && (!follow_ || !monitorKnown_ || defaultMonitor_ == device_)) {
        return status_;
      }
      CloseStream();
    } else if (PA_STREAM_IS_GOOD(state)) {
      return now > deadline_ ? Fail() : status_;
    } else {
      // The source went away (the server ends the stream rather than move it): the default
      // output's monitor, once the server has said which one that is now.
      CloseStream();
      if (!follow_ || now - lastLoss_ < kReopenGap) return Fail();
      lastLoss_ = now;
      deadline_ = now + kAnswerTimeout;
      monitorKnown_ = false;
      RequestDefaultMonitor();
    }
  }

  if (follow_) {
    if (!monitorKnown_) return now > deadline_ ? Fail() : status_;
    device_ = defaultMonitor_.empty() ? kDefaultMonitor : defaultMonitor_;
  }
  if (!OpenStream()) return Fail();
  deadline_ = now + kAnswerTimeout;
  return status_;
}

void PulseCapture::RequestDefaultMonitor() {
  if (pa_operation* op = pa_context_get_server_info(context_, &PulseCapture::OnServerInfo, this)) {
    pa_operation_unref(op);
  }
}

bool PulseCapture::OpenStream() {
  static constexpr pa_sample_spec kSpec = {PA_SAMPLE_S16NE, kCaptureRate, kCaptureChannels};
  stream_ = pa_stream_new(context_, "spectrum", &kSpec, nullptr);
  if (!stream_) return false;
  pa_stream_set_read_callback(stream_, &PulseCapture::OnReadable, this);
  pa_stream_set_moved_callback(stream_, &PulseCapture::OnMoved, this);
  moved_ = false;
  const auto fragmentBytes = static_cast<std::uint32_t>(fragmentFrames_ * kCaptureFrameBytes);
  pa_buffer_attr attr;
  std::memset(&attr, 0xff, sizeof attr);  // the server's choice, except:
  attr.fragsize = fragmentBytes;
  attr.maxlength = kQueuedFragments * fragmentBytes;
  // VARIABLE_RATE keeps the server from switching an idle output to our rate, and
  // DONT_INHIBIT_AUTO_SUSPEND lets an idle output sleep as it would without us. DONT_MOVE: this
  // class alone chooses the source, but on PipeWire where it follows the default output, which
  // its session manager does for a monitor's stream.
  const bool serverFollows = onPipeWire_ && follow_;
  const auto flags = static_cast<pa_stream_flags_t>(
      PA_STREAM_ADJUST_LATENCY | PA_STREAM_VARIABLE_RATE | PA_STREAM_DONT_INHIBIT_AUTO_SUSPEND |
      (serverFollows ? 0 : PA_STREAM_DONT_MOVE));
  return pa_stream_connect_record(stream_, device_.c_str(), &attr, flags) >= 0;
}

void PulseCapture::CloseStream() {
  if (!stream_) return;
  pa_stream_set_read_callback(stream_, nullptr, nullptr);
  pa_stream_set_moved_callback(stream_, nullptr, nullptr);
  pa_stream_disconnect(stream_);
  pa_stream_unref(stream_);
  stream_ = nullptr;
}

void PulseCapture::OnServerEvent(pa_context*, pa_subscription_event_type_t, std::uint32_t,
                                 void* self) {
  auto* capture = static_cast<PulseCapture*>(self);
  if (capture->onPipeWire_) return;  // its session manager moves the stream
  capture->RequestDefaultMonitor();
}

void PulseCapture::OnMoved(pa_stream*, void* self) { static_cast<PulseCapture*>(self)->moved_ = true; }

void PulseCapture::OnServerInfo(pa_context* context, const pa_server_info* info, void* self) {
  auto* capture = static_cast<PulseCapture*>(self);
  capture->onPipeWire_ = info && info->server_name && std::strstr(info->server_name, "PipeWire");
  pa_operation* op = nullptr;
  if (info && info->default_sink_name) {
    op = pa_context_get_sink_info_by_name(context, info->default_sink_name,
                                          &PulseCapture::OnSinkInfo, self);
  }
  if (op) {
    pa_operation_unref(op);
  } else {
    // No default output: the server's own alias is all there is to try.
    capture->defaultMonitor_.clear();
    capture->monitorKnown_ = true;
  }
}

void PulseCapture::OnSinkInfo(pa_context*, const pa_sink_info* info, int eol, void* self) {
  auto* capture = static_cast<PulseCapture*>(self);
  if (eol) {
    // A failed lookup also ends here, leaving the last answer.
    capture->monitorKnown_ = true;
    return;
  }
  if (info && info->monitor_source_name) capture->defaultMonitor_ = info->monitor_source_name;
}

void PulseCapture::OnReadable(pa_stream* stream, std::size_t readable, void* self) {
  CaptureSession& session = static_cast<PulseCapture*>(self)->session_;
  // The size that the library hands in, not asked for again: each call of the library costs a
  // system call of its own.
  while (readable > 0) {
    const void* data = nullptr;
    std::size_t bytes = 0;
    if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0) return;
    readable -= bytes < readable ? bytes : readable;
    if (data) {
      session.Deliver(data, bytes / kCaptureFrameBytes);
    } else {
      session.DeliverSilence(bytes / kCaptureFrameBytes);  // a hole in the recording
    }
    pa_stream_drop(stream);
  }
}

}  // namespace kalvestrin
