#include "audio/capture_thread.h"

#include "audio/capture_backends.h"
#include "audio/capture_session.h"

namespace kalvestrin {
namespace {

constexpr auto kRetryInterval = std::chrono::seconds(1);
constexpr auto kSilenceStep = std::chrono::milliseconds(10);  // pace of silence while waiting

}  // namespace

CaptureThread::CaptureThread(CaptureRing& ring) : ring_(ring), thread_([this] { Loop(); }) {}

CaptureThread::~CaptureThread() {
  {
    std::lock_guard lock(mutex_);
    stop_.store(true, std::memory_order_relaxed);
  }
  changed_.notify_all();
  thread_.join();
}

bool CaptureThread::WaitForFirstStream(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, limit, [this] { return firstRoundDone_; });
  return firstRoundRan_ || running_.load(std::memory_order_relaxed);
}

void CaptureThread::ReportFirstRound(bool ran) {
  {
    std::lock_guard lock(mutex_);
    if (firstRoundDone_) return;
    firstRoundDone_ = true;
    firstRoundRan_ = ran;
  }
  changed_.notify_all();
}

void CaptureThread::Loop() {
  CaptureSession session(ring_, stop_, [this] {
    running_.store(true, std::memory_order_relaxed);
    ReportFirstRound(true);
  });
  while (!session.Stopping()) {
    const bool ran = RunPulseCapture(session) ||
                     (!session.Stopping() && RunAlsaCapture(session, "default"));
    running_.store(false, std::memory_order_relaxed);
    if (!ran) ReportFirstRound(false);
    // Until the next try the ring goes on in time, with silence.
    const auto retry = std::chrono::steady_clock::now() + kRetryInterval;
    std::unique_lock lock(mutex_);
    while (!stop_.load(std::memory_order_relaxed) && std::chrono::steady_clock::now() < retry) {
      changed_.wait_for(lock, kSilenceStep);
      session.FillSilence(std::chrono::nanoseconds(0));
    }
  }
}

}  // namespace kalvestrin
