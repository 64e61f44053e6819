/*
 * Keeps a capture stream going from tick to tick, trying the sound server first and ALSA when that
 * fails. Start() begins connecting; after that Poll() advances the current phase and tops up the
 * ring with silence. Once ALSA runs, the server is not tried again until ALSA fails.
 */
#include "audio/sound_capture.h"

namespace kalvestrin {

SoundCapture::SoundCapture(CaptureRing& ring, const char* alsaDevice,
                           std::size_t pulseFragmentFrames)
    : session_(ring), pulse_(session_, pulseFragmentFrames), alsa_(session_),
      alsaDevice_(alsaDevice) {}

bool SoundCapture::Running() const { return running_; }

void SoundCapture::Start() {
  if (phase_ != Phase::kIdle) return;
  pulse_.Connect();
  phase_ = Phase::kPulse;
}

void SoundCapture::Failed(Clock::time_point now) {
  running_ = false;
  phase_ = Phase::kWaiting;
  // A retry time still ahead is kept, so ALSA failing right after the server adds no delay; one
  // already past is renewed.
  if (nextTry_ < now) nextTry_ = now + kRetryInterval;
}

void SoundCapture::Poll() {
  const Clock::time_point now = Clock::now();
  switch (phase_) {
    case Phase::kIdle:
      return;
    case Phase::kPulse:
      switch (pulse_.Poll()) {
        case PulseCapture::Status::kRunning:
          running_ = true;
          break;
        case PulseCapture::Status::kFailed:
          pulse_.Disconnect();
          running_ = false;
          // Also limits how long ALSA may stay in kOpening before the server gets its turn.
          nextTry_ = now + kRetryInterval;
          if (alsa_.Open(alsaDevice_)) {
            phase_ = Phase::kAlsa;
          } else {
            Failed(now);
          }
          break;
        default:
          break;
      }
      break;
    case Phase::kAlsa:
      switch (alsa_.Poll()) {
        case AlsaCapture::Status::kRunning:
          running_ = true;
          break;
        case AlsaCapture::Status::kOpening:
          // An opening that waits on a server is left to itself; the server comes first.
          if (now >= nextTry_) {
            alsa_.Close();
            Failed(now);
          }
          break;
        default:
          alsa_.Close();
          Failed(now);
          break;
      }
      break;
    case Phase::kWaiting:
      if (now >= nextTry_) {
        pulse_.Connect();
        phase_ = Phase::kPulse;
      }
      break;
  }
  // Comes last, so that sound delivered in this tick has already moved the session's clock.
  session_.FillSilence(running_ ? CaptureSession::kStallGap : std::chrono::nanoseconds(0));
}

}  // namespace kalvestrin
