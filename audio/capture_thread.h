#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "audio/capture_ring.h"

namespace kalvestrin {

// The capture thread: keeps a stream from the sound server (or, where none answers, from ALSA's
// default device) running into the ring for as long as the object lives. When the stream fails
// or the server goes away, the ring fills with silence as time passes and the thread tries
// again about once a second.
class CaptureThread {
 public:
  explicit CaptureThread(CaptureRing& ring);
  ~CaptureThread();  // stops the stream and joins the thread (within about 50 ms)

  CaptureThread(const CaptureThread&) = delete;
  CaptureThread& operator=(const CaptureThread&) = delete;

  // Waits until the first round of connecting has ended, at most about `limit`; true when a
  // stream ran by then.
  bool WaitForFirstStream(std::chrono::milliseconds limit);

  // Whether a stream runs now; any thread.
  bool StreamRunning() const { return running_.load(std::memory_order_relaxed); }

 private:
  void Loop();
  void ReportFirstRound(bool ran);

  CaptureRing& ring_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> running_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
  bool firstRoundDone_ = false;
  bool firstRoundRan_ = false;
  std::thread thread_;  // last: starts once everything above exists
};

}  // namespace kalvestrin
