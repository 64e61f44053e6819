/*
 * Tests when a progress line is shown, rewritten and cleared, by reading from a pipe what it
 * wrote. Each call to Look gets an explicit time counted from start_, so the tests need not wait
 * for a clock. Written empties the pipe, and a check therefore sees only what the last steps
 * wrote.
 */
#include "app/render/progress_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace kalvestrin {
namespace {

using std::chrono::milliseconds;

// A progress line written into a pipe, read back after each step.
class ProgressLineTest : public ::testing::Test {
 protected:
  // Without O_NONBLOCK, reading an empty pipe would hang; as it is, the read fails and Written
  // gives "".
  void SetUp() override { ASSERT_EQ(pipe2(fds_, O_CLOEXEC | O_NONBLOCK), 0); }
  void TearDown() override {
    close(fds_[0]);
    close(fds_[1]);
  }
  std::string Written() {
    char buffer[512];
    const ssize_t got = read(fds_[0], buffer, sizeof buffer);
    return got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : std::string();
  }
  int fds_[2] = {-1, -1};
  const ProgressLine::Clock::time_point start_{};
};

TEST_F(ProgressLineTest, AppearsAfterASecondChangesInPlaceAndIsCleared) {
  ProgressLine line(fds_[1], true, 4000, start_);
  line.Look(60, start_ + milliseconds(900));
  EXPECT_EQ(Written(), "");  // a short run shows nothing
  line.Look(2000, start_ + milliseconds(1000));
  // 2000 frames of 15 ms are 30 s of sound, made in one second: 30.0 times real time.
  EXPECT_EQ(Written(), "\r\033[Kframe 2000 of 4000 (50 %), 2000 frames/s (30.0 x real time)");
  line.Look(2100, start_ + milliseconds(1100));
  EXPECT_EQ(Written(), "");  // at most a few times a second
  line.Look(2500, start_ + milliseconds(1250));
  EXPECT_NE(Written().find("frame 2500 of 4000"), std::string::npos);
  line.Clear();
  EXPECT_EQ(Written(), "\r\033[K");
  line.Clear();
  EXPECT_EQ(Written(), "");
}

TEST_F(ProgressLineTest, AnUnknownTotalAndADisabledLine) {
  {
    ProgressLine line(fds_[1], true, 0, start_);
    // A total of 0 means unknown, so the share is left out: 3000 frames in 1.5 s are 2000 a
    // second.
    line.Look(3000, start_ + milliseconds(1500));
    EXPECT_EQ(Written(), "\r\033[Kframe 3000, 2000 frames/s (30.0 x real time)");
  }
  EXPECT_EQ(Written(), "\r\033[K");  // the destructor clears a line it showed
  ProgressLine quiet(fds_[1], false, 10, start_);
  for (int i = 0; i < 100; ++i) quiet.Update(i);
  quiet.Look(10, start_ + milliseconds(5000));
  quiet.Clear();
  EXPECT_EQ(Written(), "");
}

}  // namespace
}  // namespace kalvestrin
