/*
 * Draws a progress line by rewriting it in place on a terminal. Update counts frames and now and
 * then calls Look, which prints if enough time has passed; Clear erases what was printed. Both
 * also tell the signal handlers whether a line is there to erase.
 */
#include "app/render/progress_line.h"

#include <unistd.h>

#include <cinttypes>
#include <cstdio>

#include "app/render/frame_schedule.h"
#include "app/render/output_file.h"

namespace kalvestrin {
namespace {

constexpr char kEraseLine[] = "\r\033[K";

void WriteAll(int fd, const char* text, std::size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, text, size);
    if (written <= 0) return;  // a progress line is not worth failing for
    text += written;
    size -= static_cast<std::size_t>(written);
  }
}

}  // namespace

ProgressLine::ProgressLine(int fd, bool enabled, std::uint64_t total, Clock::time_point start)
    : fd_(fd), enabled_(enabled), total_(total), start_(start), next_(start + kProgressDelay) {}

void ProgressLine::Look(std::uint64_t done, Clock::time_point now) {
  // Reset even when it is too early to print, so that Update waits another full round before
  // reading the clock.
  sinceLook_ = 0;
  if (!enabled_ || now < next_) return;
  next_ = now + kProgressInterval;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  const double rate = seconds > 0 ? done / seconds : 0.0;
  char line[160];
  int size = std::snprintf(line, sizeof line, "%sframe %" PRIu64, kEraseLine, done);
  if (total_ > 0) {
    size += std::snprintf(line + size, sizeof line - size, " of %" PRIu64 " (%.0f %%)", total_,
                          100.0 * static_cast<double>(done) / static_cast<double>(total_));
  }
  // Speed is frames per second times the seconds one frame lasts: at 15 ms a frame, 200 frames/s
  // is 3.0 x real time.
  size += std::snprintf(line + size, sizeof line - size, ", %.0f frames/s (%.1f x real time)",
                        rate, rate * static_cast<double>(kFrameIntervalNs) * 1e-9);
  // Set before the write, so that a signal arriving during it still erases the line.
  SetSignalLineEraser(true);
  shown_ = true;
  WriteAll(fd_, line, static_cast<std::size_t>(size));
}

void ProgressLine::Clear() {
  if (!shown_) return;
  WriteAll(fd_, kEraseLine, sizeof kEraseLine - 1);
  shown_ = false;
  SetSignalLineEraser(false);
}

}  // namespace kalvestrin
