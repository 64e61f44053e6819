#pragma once

#include <pulse/mainloop-api.h>

namespace kalvestrin {

// A PulseAudio main loop that never waits: the library's sockets, timers and deferred work are
// looked at only in Dispatch(), once a tick, with polls that return at once. Unlike the
// library's own loop it keeps no wake-up pipe, which that loop writes and reads again whenever
// the library changes what it waits for, several times for each fragment of sound. Events live
// in memory of the C heap, as the library's own loop keeps them.
class TickMainloop {
 public:
  TickMainloop();
  ~TickMainloop();  // frees what is left, with the destroy callbacks
  TickMainloop(const TickMainloop&) = delete;
  TickMainloop& operator=(const TickMainloop&) = delete;

  pa_mainloop_api* api() { return &api_; }

  // Runs what is due: deferred work, the sockets that are ready, the timers that have expired;
  // again while anything ran, a bounded number of rounds.
  void Dispatch();

  struct Event;

 private:
  bool RunRound();
  void FreeDead(bool all);

  pa_mainloop_api api_;
  Event* events_ = nullptr;  // every kind, newest first
  bool anyDead_ = false;
};

}  // namespace kalvestrin
