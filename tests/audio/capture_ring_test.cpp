// The ring of the newest sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "audio/capture_ring.h"

namespace kalvestrin {
namespace {

// Frame n of a counting pattern: left n, right the bitwise complement, both modulo 2^16.
std::vector<std::int16_t> CountingFrames(std::uint32_t first, std::size_t frames) {
  // Each frame takes two neighbouring values, left then right, so the vector holds twice as many
  // values as frames.
  std::vector<std::int16_t> out(2 * frames);
  for (std::size_t i = 0; i < frames; ++i) {
    // The sum is made in 32 bits and then cut to 16, so the pattern runs on past 65535: first
    // 65530 with i = 10 gives 4.
    const auto n = static_cast<std::uint16_t>(first + i);
    out[2 * i] = static_cast<std::int16_t>(n);
    // The operator ~ widens n to int, so its result is cut back to 16 bits before it becomes
    // signed; n = 1 gives -2 on the right. The two channels of a frame always differ, so swapped
    // channels cannot pass.
    out[2 * i + 1] = static_cast<std::int16_t>(static_cast<std::uint16_t>(~n));
  }
  return out;
}

// The block's frames, checked to be the consecutive frames first .. first + 2204 of the pattern.
void ExpectCounting(const StereoSamples& s, std::uint32_t first) {
  // A failing ASSERT leaves only this helper, so a caller that goes on afterwards has to check for
  // the failure itself.
  for (int i = 0; i < kBlockFrames; ++i) {
    const auto n = static_cast<std::uint16_t>(first + static_cast<std::uint32_t>(i));
    ASSERT_EQ(static_cast<std::int16_t>(n), s.left[i]) << "frame " << i;
    ASSERT_EQ(static_cast<std::int16_t>(static_cast<std::uint16_t>(~n)), s.right[i])
        << "frame " << i;
  }
}

TEST(CaptureRing, IsSilentBeforeAnySound) {
  auto ring = std::make_unique<CaptureRing>();
  auto samples = std::make_unique<StereoSamples>();
  // Values other than zero go in first, so the zeros below can only come from TakeNewest.
  std::fill(std::begin(samples->left), std::end(samples->left), 7);
  std::fill(std::begin(samples->right), std::end(samples->right), 7);
  ring->TakeNewest(*samples);
  for (int i = 0; i < kBlockFrames; ++i) {
    ASSERT_EQ(0, samples->left[i]);
    ASSERT_EQ(0, samples->right[i]);
  }
  EXPECT_EQ(0u, ring->FramesWritten());
}

TEST(CaptureRing, NewestFramesAfterShortWritesAndAfterWrapping) {
  auto ring = std::make_unique<CaptureRing>();
  auto samples = std::make_unique<StereoSamples>();
  // A part of a block: the rest is the silence that came before it.
  const auto some = CountingFrames(1, 100);
  // The length counts frames, not values: 100 frames are 200 values.
  ring->Write(some.data(), 100);
  ring->TakeNewest(*samples);
  // With 2205 frames in a block, index 2104 is the last silent frame, 2105 holds frame 1 and 2204
  // holds frame 100.
  EXPECT_EQ(0, samples->left[kBlockFrames - 101]);
  EXPECT_EQ(1, samples->left[kBlockFrames - 100]);
  EXPECT_EQ(100, samples->left[kBlockFrames - 1]);
  EXPECT_EQ(static_cast<std::int16_t>(~std::uint16_t{100}), samples->right[kBlockFrames - 1]);

  // Writes of odd sizes that go round the ring several times.
  std::uint32_t next = 101;
  // The first size exceeds a block, so no silence is left in any block checked here. After it next
  // is 3101, and the block must start at 3101 - 2205 = 896.
  for (std::size_t size : {3000u, 441u, 1u, 1024u, 1025u, 7777u, 441u, 16383u, 40000u, 2205u}) {
    const auto frames = CountingFrames(next, size);
    ring->Write(frames.data(), size);
    next += static_cast<std::uint32_t>(size);
    ring->TakeNewest(*samples);
    ASSERT_NO_FATAL_FAILURE(ExpectCounting(*samples, next - kBlockFrames)) << "size " << size;
  }
  // The total includes the 100 frames of the first write: 100 + 72297 = 72397, which also takes
  // the pattern past its 16-bit wrap.
  EXPECT_EQ(next - 1, ring->FramesWritten());
}

TEST(CaptureRing, SilenceFollowsSound) {
  auto ring = std::make_unique<CaptureRing>();
  auto samples = std::make_unique<StereoSamples>();
  const auto loud = CountingFrames(1, 5000);
  ring->Write(loud.data(), 5000);
  ring->WriteSilence(2000);
  ring->TakeNewest(*samples);
  // Index 204 holds frame 5000, the last one before the silence, so the silence must not reach
  // further back than 2000 frames.
  EXPECT_NE(0, samples->left[kBlockFrames - 2001]);
  for (int i = kBlockFrames - 2000; i < kBlockFrames; ++i) {
    ASSERT_EQ(0, samples->left[i]);
    ASSERT_EQ(0, samples->right[i]);
  }
}

TEST(CaptureRing, ReadsUnalignedInput) {
  auto ring = std::make_unique<CaptureRing>();
  auto samples = std::make_unique<StereoSamples>();
  const auto frames = CountingFrames(500, kBlockFrames);
  // One spare byte in front puts the frames at an odd offset, where a 16-bit pointer would be
  // misaligned; each frame takes 4 bytes.
  std::vector<unsigned char> bytes(1 + 4 * kBlockFrames);
  std::memcpy(bytes.data() + 1, frames.data(), 4 * kBlockFrames);
  ring->Write(bytes.data() + 1, kBlockFrames);
  ring->TakeNewest(*samples);
  ExpectCounting(*samples, 500);
}

}  // namespace
}  // namespace kalvestrin
