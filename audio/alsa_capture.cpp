// Capture from an ALSA device, where no sound server answers.
#include <alsa/asoundlib.h>

#include <chrono>
#include <cstdint>
#include <thread>

#include "audio/alsa_quiet.h"
#include "audio/capture_backends.h"

namespace kalvestrin {
namespace {

constexpr int kWaitMs = 50;  // how often the loop looks at the stop request and the clock
constexpr snd_pcm_uframes_t kBufferFrames = 8 * kCaptureFragmentFrames;

class AlsaCapture {
 public:
  explicit AlsaCapture(CaptureSession& session) : session_(session) {}
  ~AlsaCapture() {
    if (pcm_) snd_pcm_close(pcm_);
  }

  bool Run(const char* device) {
    SilenceAlsaErrors();
    // Non-blocking, so that a busy device answers at once instead of holding the thread.
    if (snd_pcm_open(&pcm_, device, SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK) < 0) {
      pcm_ = nullptr;
      return false;
    }
    if (!Configure() || snd_pcm_start(pcm_) < 0) return false;
    session_.MarkRunning();
    while (!session_.Stopping()) {
      const int ready = snd_pcm_wait(pcm_, kWaitMs);
      if (ready < 0 && !Recover(ready)) break;
      if (ready > 0) {
        std::size_t got = 0;
        if (!ReadAvailable(got)) break;
        // A device that says it is ready but gives nothing must not make the loop spin.
        if (got == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      session_.FillSilence(CaptureSession::kStallGap);
    }
    return true;
  }

 private:
  bool Configure() {
    snd_pcm_hw_params_t* hw;
    snd_pcm_hw_params_alloca(&hw);
    unsigned int rate = kCaptureRate;
    snd_pcm_uframes_t period = kCaptureFragmentFrames;
    snd_pcm_uframes_t buffer = kBufferFrames;
    if (snd_pcm_hw_params_any(pcm_, hw) < 0 ||
        snd_pcm_hw_params_set_access(pcm_, hw, SND_PCM_ACCESS_RW_INTERLEAVED) < 0 ||
        snd_pcm_hw_params_set_format(pcm_, hw, SND_PCM_FORMAT_S16) < 0 ||
        snd_pcm_hw_params_set_channels(pcm_, hw, kCaptureChannels) < 0 ||
        snd_pcm_hw_params_set_rate(pcm_, hw, rate, 0) < 0 ||
        snd_pcm_hw_params_set_period_size_near(pcm_, hw, &period, nullptr) < 0 ||
        snd_pcm_hw_params_set_buffer_size_near(pcm_, hw, &buffer) < 0 ||
        snd_pcm_hw_params(pcm_, hw) < 0) {
      return false;
    }
    snd_pcm_sw_params_t* sw;
    snd_pcm_sw_params_alloca(&sw);
    return snd_pcm_sw_params_current(pcm_, sw) >= 0 &&
           snd_pcm_sw_params_set_avail_min(pcm_, sw, period) >= 0 &&
           snd_pcm_sw_params(pcm_, sw) >= 0;
  }

  bool ReadAvailable(std::size_t& total) {
    for (;;) {
      const snd_pcm_sframes_t got = snd_pcm_readi(pcm_, buffer_, kCaptureFragmentFrames);
      if (got == -EAGAIN || got == 0) return true;
      if (got < 0) return Recover(static_cast<int>(got));
      session_.Deliver(buffer_, static_cast<std::size_t>(got));
      total += static_cast<std::size_t>(got);
    }
  }

  // An overrun or a suspend is survivable; anything else ends the stream.
  bool Recover(int error) {
    if (error == -EAGAIN || error == -EINTR) return true;
    if (snd_pcm_recover(pcm_, error, 1) < 0) return false;
    return snd_pcm_start(pcm_) >= 0 || snd_pcm_state(pcm_) == SND_PCM_STATE_RUNNING;
  }

  CaptureSession& session_;
  snd_pcm_t* pcm_ = nullptr;
  std::int16_t buffer_[kCaptureFragmentFrames * kCaptureChannels];
};

}  // namespace

bool RunAlsaCapture(CaptureSession& session, const char* device) {
  AlsaCapture capture(session);
  return capture.Run(device);
}

}  // namespace kalvestrin
