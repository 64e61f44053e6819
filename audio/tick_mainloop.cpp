/*
 * Lends the PulseAudio library a main loop made of one linked list of events. The library creates,
 * changes and frees events through the function table that the constructor fills, and Dispatch()
 * then calls them back in rounds of deferred work, sockets and timers. Freeing an event only marks
 * it dead, so a callback may free its own event or another while a round walks the list; the
 * memory goes after the last round. New events enter at the head, so a walk already under way
 * doesn't meet them.
 */
#include "audio/tick_mainloop.h"

#include <poll.h>
#include <sys/time.h>

#include <cstdlib>
#include <ctime>
#include <new>

namespace kalvestrin {
namespace {

// Enough rounds for the packets of a tick: each part of a packet takes one.
constexpr int kMaxRounds = 64;
constexpr int kMaxPolled = 16;  // the library watches one or two sockets
// The library marks a time on the monotonic clock by this bit of tv_usec.
constexpr long kMonotonicFlag = 1L << 30;

long long MonotonicUs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000000LL + t.tv_nsec / 1000;
}

// A moment that the library gave, on the monotonic clock in microseconds.
long long MonotonicUs(const timeval& tv) {
  // With the flag the time is already monotonic once the bit is taken off: tv_sec 5 with the flag
  // and 250000 gives 5250000. Without it the time is on the wall clock, so its distance from now
  // is carried over to the monotonic clock; a moment already past gives a negative distance and is
  // due at once.
  if (tv.tv_usec & kMonotonicFlag) return tv.tv_sec * 1000000LL + (tv.tv_usec & ~kMonotonicFlag);
  timeval wall;
  gettimeofday(&wall, nullptr);
  const long long later = (tv.tv_sec - wall.tv_sec) * 1000000LL + (tv.tv_usec - wall.tv_usec);
  return MonotonicUs() + later;
}

short PollFlags(pa_io_event_flags_t events) {
  return static_cast<short>((events & PA_IO_EVENT_INPUT ? POLLIN : 0) |
                            (events & PA_IO_EVENT_OUTPUT ? POLLOUT : 0));
}

// poll() reports POLLHUP and POLLERR without being asked, so they appear in this direction only.
pa_io_event_flags_t EventFlags(short revents) {
  return static_cast<pa_io_event_flags_t>(
      (revents & POLLIN ? PA_IO_EVENT_INPUT : 0) | (revents & POLLOUT ? PA_IO_EVENT_OUTPUT : 0) |
      (revents & POLLHUP ? PA_IO_EVENT_HANGUP : 0) | (revents & POLLERR ? PA_IO_EVENT_ERROR : 0));
}

}  // namespace

struct TickMainloop::Event {
  enum class Kind { kIo, kTime, kDefer } kind;
  TickMainloop* loop;
  void* userdata;
  // Set by Kill(). The rounds pass over the event from then on, until FreeDead() releases it.
  bool dead = false;
  Event* next = nullptr;
  // kIo
  int fd = -1;
  pa_io_event_flags_t events = PA_IO_EVENT_NULL;
  pa_io_event_cb_t ioCallback = nullptr;
  pa_io_event_destroy_cb_t ioDestroy = nullptr;
  // kTime
  bool timeEnabled = false;
  // `due` on the monotonic clock, worked out once when the time is set; `due` itself is kept for
  // the callback.
  long long dueUs = 0;
  timeval due{};
  pa_time_event_cb_t timeCallback = nullptr;
  pa_time_event_destroy_cb_t timeDestroy = nullptr;
  // kDefer
  bool deferEnabled = false;
  pa_defer_event_cb_t deferCallback = nullptr;
  pa_defer_event_destroy_cb_t deferDestroy = nullptr;

  static Event* New(TickMainloop* loop, Kind kind, void* userdata) {
    void* memory = std::calloc(1, sizeof(Event));
    if (!memory) std::abort();  // as the library's own allocator does
    auto* e = new (memory) Event{kind, loop, userdata};
    e->next = loop->events_;
    loop->events_ = e;
    return e;
  }
  void Kill() {
    dead = true;
    loop->anyDead_ = true;
  }
  void Destroy() {
    pa_mainloop_api* api = loop->api();
    if (ioDestroy) ioDestroy(api, reinterpret_cast<pa_io_event*>(this), userdata);
    if (timeDestroy) timeDestroy(api, reinterpret_cast<pa_time_event*>(this), userdata);
    if (deferDestroy) deferDestroy(api, reinterpret_cast<pa_defer_event*>(this), userdata);
    this->~Event();
    std::free(this);
  }
};

namespace {

using Event = TickMainloop::Event;

template <typename T>
Event* E(T* e) {
  // The library knows its events only as opaque pointers; what it holds are Event pointers cast to
  // its types, and this casts them back.
  return reinterpret_cast<Event*>(e);
}
TickMainloop* Loop(pa_mainloop_api* api) { return static_cast<TickMainloop*>(api->userdata); }

void SetTime(Event* e, const timeval* tv) {
  // A null time disarms the timer.
  e->timeEnabled = tv != nullptr;
  if (tv) {
    e->due = *tv;
    e->dueUs = MonotonicUs(*tv);
  }
}

}  // namespace

TickMainloop::TickMainloop() {
  api_.userdata = this;
  api_.io_new = [](pa_mainloop_api* api, int fd, pa_io_event_flags_t events, pa_io_event_cb_t cb,
                   void* userdata) {
    Event* e = Event::New(Loop(api), Event::Kind::kIo, userdata);
    e->fd = fd;
    e->events = events;
    e->ioCallback = cb;
    return reinterpret_cast<pa_io_event*>(e);
  };
  api_.io_enable = [](pa_io_event* e, pa_io_event_flags_t events) { E(e)->events = events; };
  api_.io_free = [](pa_io_event* e) { E(e)->Kill(); };
  api_.io_set_destroy = [](pa_io_event* e, pa_io_event_destroy_cb_t cb) { E(e)->ioDestroy = cb; };
  api_.time_new = [](pa_mainloop_api* api, const timeval* tv, pa_time_event_cb_t cb,
                     void* userdata) {
    Event* e = Event::New(Loop(api), Event::Kind::kTime, userdata);
    e->timeCallback = cb;
    SetTime(e, tv);
    return reinterpret_cast<pa_time_event*>(e);
  };
  api_.time_restart = [](pa_time_event* e, const timeval* tv) { SetTime(E(e), tv); };
  api_.time_free = [](pa_time_event* e) { E(e)->Kill(); };
  api_.time_set_destroy = [](pa_time_event* e, pa_time_event_destroy_cb_t cb) {
    E(e)->timeDestroy = cb;
  };
  api_.defer_new = [](pa_mainloop_api* api, pa_defer_event_cb_t cb, void* userdata) {
    Event* e = Event::New(Loop(api), Event::Kind::kDefer, userdata);
    e->deferCallback = cb;
    e->deferEnabled = true;
    return reinterpret_cast<pa_defer_event*>(e);
  };
  api_.defer_enable = [](pa_defer_event* e, int b) { E(e)->deferEnabled = b != 0; };
  api_.defer_free = [](pa_defer_event* e) { E(e)->Kill(); };
  api_.defer_set_destroy = [](pa_defer_event* e, pa_defer_event_destroy_cb_t cb) {
    E(e)->deferDestroy = cb;
  };
  api_.quit = [](pa_mainloop_api*, int) {};  // nothing runs this loop but the ticks
}

TickMainloop::~TickMainloop() { FreeDead(true); }

void TickMainloop::Dispatch() {
  for (int round = 0; round < kMaxRounds && RunRound(); ++round) {
  }
  if (anyDead_) FreeDead(false);
}

bool TickMainloop::RunRound() {
  bool ran = false;
  for (Event* e = events_; e; e = e->next) {
    // A deferred event stays enabled until the library turns it off, so it runs once in each
    // round; kMaxRounds bounds a tick in which it stays on.
    if (e->kind == Event::Kind::kDefer && !e->dead && e->deferEnabled) {
      e->deferCallback(&api_, reinterpret_cast<pa_defer_event*>(e), e->userdata);
      ran = true;
    }
  }

  pollfd polled[kMaxPolled];
  Event* owners[kMaxPolled];
  int count = 0;
  for (Event* e = events_; e && count < kMaxPolled; e = e->next) {
    if (e->kind != Event::Kind::kIo || e->dead || e->events == PA_IO_EVENT_NULL) continue;
    polled[count] = {e->fd, PollFlags(e->events), 0};
    owners[count++] = e;
  }
  if (count > 0 && poll(polled, static_cast<nfds_t>(count), 0) > 0) {
    for (int i = 0; i < count; ++i) {
      Event* e = owners[i];
      // An earlier callback of this loop may have killed the event; its memory is still there to
      // tell.
      if (polled[i].revents == 0 || e->dead) continue;
      e->ioCallback(&api_, reinterpret_cast<pa_io_event*>(e), e->fd, EventFlags(polled[i].revents),
                    e->userdata);
      ran = true;
    }
  }

  const long long now = MonotonicUs();
  for (Event* e = events_; e; e = e->next) {
    if (e->kind != Event::Kind::kTime || e->dead || !e->timeEnabled || e->dueUs > now) continue;
    // Disarmed before the callback, so that a time_restart made inside it stays in force.
    e->timeEnabled = false;
    e->timeCallback(&api_, reinterpret_cast<pa_time_event*>(e), &e->due, e->userdata);
    ran = true;
  }
  return ran;
}

void TickMainloop::FreeDead(bool all) {
  // Cleared before the walk: a destroy callback that frees another event sets it again, and the
  // next Dispatch() comes back for that one.
  anyDead_ = false;
  for (Event** link = &events_; *link;) {
    Event* e = *link;
    if (!all && !e->dead) {
      link = &e->next;
      continue;
    }
    *link = e->next;
    e->Destroy();
  }
}

}  // namespace kalvestrin
