#include "audio/alsa_capture.h"

#include <alsa/asoundlib.h>

#include <pthread.h>

#include <atomic>

#include "audio/alsa_quiet.h"

namespace kalvestrin {
namespace {

constexpr snd_pcm_uframes_t kPeriodFrames = 1024;
// Room for several ticks, so that a busy window thread loses no sound.
constexpr snd_pcm_uframes_t kBufferFrames = 8 * kPeriodFrames;

bool Configure(snd_pcm_t* pcm) {
  snd_pcm_hw_params_t* hw;
  snd_pcm_hw_params_alloca(&hw);
  snd_pcm_uframes_t period = kPeriodFrames;
  snd_pcm_uframes_t buffer = kBufferFrames;
  return snd_pcm_hw_params_any(pcm, hw) >= 0 &&
         snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) >= 0 &&
         snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_S16) >= 0 &&
         snd_pcm_hw_params_set_channels(pcm, hw, kCaptureChannels) >= 0 &&
         snd_pcm_hw_params_set_rate(pcm, hw, kCaptureRate, 0) >= 0 &&
         snd_pcm_hw_params_set_period_size_near(pcm, hw, &period, nullptr) >= 0 &&
         snd_pcm_hw_params_set_buffer_size_near(pcm, hw, &buffer) >= 0 &&
         snd_pcm_hw_params(pcm, hw) >= 0;
}

// A detached thread for a call that may wait on a sound server. Made with pthreads, which take
// nothing from the C++ heap, so that a tick that retries allocates nothing either.
bool RunAside(void* (*work)(void*), void* argument) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_t thread;
  const bool started = pthread_create(&thread, &attr, work, argument) == 0;
  pthread_attr_destroy(&attr);
  return started;
}

void* CloseWork(void* pcm) {
  snd_pcm_close(static_cast<snd_pcm_t*>(pcm));
  return nullptr;
}

// Closing may wait on a sound server too, so it happens off the window's thread.
void CloseAside(snd_pcm_t* pcm) {
  if (pcm && !RunAside(&CloseWork, pcm)) snd_pcm_close(pcm);
}

}  // namespace

// One opening, shared by the window's thread and the thread that opens. `state` hands `pcm`
// over: whichever side moves it from kOpened to kTaken owns the device. The slots are static,
// since an opening that waits on a hung server may outlive its AlsaCapture.
struct AlsaCapture::Opening {
  enum : int { kPending, kOpened, kFailed, kTaken };
  std::atomic<int> owners{0};  // 0: the slot is free
  std::atomic<int> state{kPending};
  std::atomic<bool> abandoned{false};
  snd_pcm_t* pcm = nullptr;
  const char* device = nullptr;

  bool Take() {
    int opened = kOpened;
    return state.compare_exchange_strong(opened, kTaken);
  }
  void Release() { owners.fetch_sub(1); }

  static Opening* Claim(const char* device) {
    static Opening slots[kMaxOpenings];
    for (Opening& slot : slots) {
      int free = 0;
      if (!slot.owners.compare_exchange_strong(free, 2)) continue;
      slot.state.store(kPending);
      slot.abandoned.store(false);
      slot.pcm = nullptr;
      slot.device = device;
      return &slot;
    }
    return nullptr;
  }

  static void* Work(void* self) {
    auto* opening = static_cast<Opening*>(self);
    snd_pcm_t* pcm = nullptr;
    // Non-blocking, so that a busy device answers at once, and so that reads never wait.
    if (snd_pcm_open(&pcm, opening->device, SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK) < 0) {
      opening->state.store(kFailed);
    } else if (!Configure(pcm) || snd_pcm_start(pcm) < 0) {
      snd_pcm_close(pcm);
      opening->state.store(kFailed);
    } else {
      opening->pcm = pcm;
      opening->state.store(kOpened);
      // Given up meanwhile: nobody else will take the device.
      if (opening->abandoned.load() && opening->Take()) snd_pcm_close(pcm);
    }
    opening->Release();
    return nullptr;
  }
};

AlsaCapture::AlsaCapture(CaptureSession& session) : session_(session) {}

AlsaCapture::~AlsaCapture() {
  Close();
  if (opening_) opening_->Release();  // the thread, told to give up, ends alone
}

bool AlsaCapture::OpeningPending() const {
  return opening_ && opening_->state.load() == Opening::kPending;
}

bool AlsaCapture::Open(const char* device) {
  if (OpeningPending()) return false;
  Close();
  SilenceAlsaErrors();
  Opening* opening = Opening::Claim(device);
  if (!opening) return false;
  if (!RunAside(&Opening::Work, opening)) {
    opening->Release();
    opening->Release();
    return false;
  }
  opening_ = opening;
  status_ = Status::kOpening;
  return true;
}

AlsaCapture::Status AlsaCapture::Poll() {
  if (status_ == Status::kOpening) {
    const int state = opening_->state.load();
    if (state == Opening::kPending) return status_;
    if (state == Opening::kOpened && opening_->Take()) {
      pcm_ = opening_->pcm;
      status_ = Status::kRunning;
      session_.MarkRunning();
    } else {
      status_ = Status::kFailed;
    }
    opening_->Release();
    opening_ = nullptr;
  }
  if (status_ != Status::kRunning) return status_;
  for (;;) {
    const snd_pcm_sframes_t got = snd_pcm_readi(pcm_, buffer_, kReadFrames);
    if (got == -EAGAIN || got == 0) return status_;
    if (got < 0) {
      // An overrun, a suspend or a lost server: recovering could wait, so the stream is
      // opened anew instead.
      status_ = Status::kFailed;
      return status_;
    }
    session_.Deliver(buffer_, static_cast<std::size_t>(got));
    if (static_cast<snd_pcm_uframes_t>(got) < kReadFrames) return status_;
  }
}

void AlsaCapture::Close() {
  CloseAside(pcm_);
  pcm_ = nullptr;
  if (opening_ && !OpeningPending()) {
    if (opening_->Take()) CloseAside(opening_->pcm);
    opening_->Release();
    opening_ = nullptr;
  } else if (opening_) {
    // Still waiting: the thread closes what it opens. The slot is remembered, so that no
    // second opening starts beside it.
    opening_->abandoned.store(true);
    if (opening_->Take()) CloseAside(opening_->pcm);
  }
  status_ = Status::kIdle;
}

}  // namespace kalvestrin
