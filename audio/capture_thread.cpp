#include "audio/capture_thread.h"

#include "audio/capture_backends.h"
#include "audio/capture_session.h"

namespace kalvestrin {
namespace {

constexpr auto kRetryInterval = std::chrono::seconds(1);
// Silence goes into the ring at this pace until it fills a block; the bars have fallen then,
// and the thread sleeps until the next try.
constexpr auto kSilenceStep = std::chrono::milliseconds(10);
constexpr auto kSilencePaced = std::chrono::milliseconds(100);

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
    const auto ended = std::chrono::steady_clock::now();
    const auto retry = ended + kRetryInterval;
    std::unique_lock lock(mutex_);
    for (auto now = ended; !stop_.load(std::memory_order_relaxed) && now < retry;
         now = std::chrono::steady_clock::now()) {
      changed_.wait_for(lock, now - ended < kSilencePaced ? kSilenceStep : retry - now);
      session.FillSilence(std::chrono::nanoseconds(0));
    }
  }
}

}  // namespace kalvestrin
