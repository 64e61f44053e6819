/*
 * Checks that sound files of different formats, rates and channel counts are read as 16-bit stereo
 * at 44100 Hz, and that blocks cut from such a sound hold the right samples. The tests write a
 * known signal into a scratch folder and read it back, most of them through ReadAll, which drains
 * a source to its end. Where no conversion is needed the samples must match exactly. Other sample
 * formats are compared with values rounded by hand, and a converted rate by length, pitch and
 * peak. The block test opens its own source and asks for blocks with rising ends, some of them
 * beyond the input.
 */
#include "app/render/stereo_source.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <limits>

#include "app/render/block_window.h"
#include "render_fixture.h"

namespace kalvestrin {
namespace {

using testing::Interleave;
using testing::ScratchFolder;
using testing::Sine;
using testing::WriteSound;

// Both channels grow by the same count on each read, so they have equal lengths.
struct Read {
  std::vector<std::int16_t> left;
  std::vector<std::int16_t> right;
};

// Everything the source yields, read in uneven pieces.
Read ReadAll(const std::string& path) {
  Read out;
  std::string error;
  auto source = StereoSource::Open(path, error);
  EXPECT_TRUE(source) << error;
  // A function that returns a value cannot use ASSERT, so it leaves by hand. The empty result then
  // also fails the caller's comparison.
  if (!source) return out;
  std::int16_t left[1024];  // pieces are at most 1009 frames
  std::int16_t right[1024];
  // The sizes run 1, 14, 27 and so on up to 1002, then start again at 18, since 1002 % 997 + 13 =
  // 18. Changing sizes move the borders between reads about, so a source that loses or repeats
  // samples there would be noticed.
  for (long piece = 1;; piece = piece % 997 + 13) {
    const long got = source->Read(left, right, piece);
    EXPECT_GE(got, 0) << source->error();
    if (got <= 0) break;
    out.left.insert(out.left.end(), left, left + got);
    out.right.insert(out.right.end(), right, right + got);
    // A short read is allowed only at the end of the sound, so the next one must give 0. If the
    // sound ends exactly with a full piece, the loop stops at the check for 0 above instead.
    if (got < piece) {
      EXPECT_EQ(source->Read(left, right, piece), 0);
      break;
    }
  }
  return out;
}

// A signal that tells every frame apart.
std::vector<std::int16_t> Ramp(int frames, int step, int offset) {
  std::vector<std::int16_t> out(frames);
  // The remainder lies in 0 to 65535 and is moved down to -32768 to 32767. With step 7 and offset
  // 3 the first values are -32765 and -32758. Step and offset must not be negative, because %
  // keeps the sign and the result would leave the 16-bit range.
  for (int i = 0; i < frames; ++i) out[i] = static_cast<std::int16_t>((i * step + offset) % 65536 - 32768);
  return out;
}

struct LosslessCase {
  // Serves as the file name and, without its first two characters, as the test's name: "a.flac"
  // gives "flac". GoogleTest does not allow a dot in a test name.
  const char* name;
  int format;
};

void PrintTo(const LosslessCase& c, std::ostream* os) { *os << c.name; }

class StereoSourceLosslessTest : public ::testing::TestWithParam<LosslessCase> {};

TEST_P(StereoSourceLosslessTest, SixteenBitStereoAt44100ComesBackUnchanged) {
  ScratchFolder folder;
  const auto left = Ramp(10000, 7, 3);
  // This ramp crosses full scale, going from 32764 at frame 1964 to -32759 at frame 1965, so a
  // source that smoothed or scaled samples would not return it unchanged.
  const auto right = Ramp(10000, 13, 40000);
  const std::string path = folder.File(GetParam().name);
  ASSERT_TRUE(WriteSound(path, Interleave(left, right), 2, 44100, GetParam().format));
  const Read got = ReadAll(path);
  EXPECT_EQ(got.left, left);
  EXPECT_EQ(got.right, right);
}

INSTANTIATE_TEST_SUITE_P(Formats, StereoSourceLosslessTest,
                         ::testing::Values(LosslessCase{"a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
                                           LosslessCase{"a.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
                                           LosslessCase{"a.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16}),
                         [](const auto& info) { return std::string(info.param.name).substr(2); });

// Each side must equal the written channel exactly, so it may not be halved when it is spread over
// two.
TEST(StereoSourceTest, MonoGoesToBothChannels) {
  ScratchFolder folder;
  const auto mono = Ramp(5000, 11, 5);
  ASSERT_TRUE(WriteSound(folder.File("m.wav"), mono, 1, 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
  const Read got = ReadAll(folder.File("m.wav"));
  EXPECT_EQ(got.left, mono);
  EXPECT_EQ(got.right, mono);
}

// The third channel is dropped, not mixed in: either ramp would come back altered if any of c were
// added.
TEST(StereoSourceTest, OfMoreChannelsTheFirstTwoAreTaken) {
  ScratchFolder folder;
  const auto a = Ramp(3000, 3, 1);
  const auto b = Ramp(3000, 5, 2);
  const auto c = Ramp(3000, 9, 7);
  std::vector<std::int16_t> interleaved;
  for (int i = 0; i < 3000; ++i) interleaved.insert(interleaved.end(), {a[i], b[i], c[i]});
  ASSERT_TRUE(WriteSound(folder.File("c.wav"), interleaved, 3, 44100,
                         SF_FORMAT_WAV | SF_FORMAT_PCM_16));
  const Read got = ReadAll(folder.File("c.wav"));
  EXPECT_EQ(got.left, a);
  EXPECT_EQ(got.right, b);
}

// 24-bit and float samples are rounded to the nearest 16-bit value and clipped at full scale.
TEST(StereoSourceTest, OtherSampleFormatsAreRoundedToSixteenBits) {
  ScratchFolder folder;
  {
    // Dividing by 256 gives the 16-bit value. 0x7FFFFF comes to just under 32768, rounds up to it
    // and is clipped to 32767, and 0x12345 is 0x123 and a fraction of 69 / 256, which is rounded
    // away.
    const std::vector<int> samples24 = {0, 384, 640, -384, 0x7FFFFF, -0x800000, 0x12345};
    std::vector<int> aligned;  // libsndfile takes 24-bit samples in the top bits of an int
    // The shift is done on an unsigned value so that no negative number is shifted: -384 becomes
    // -98304, which is -384 * 256.
    for (int s : samples24) aligned.push_back(static_cast<int>(static_cast<unsigned>(s) << 8));
    SF_INFO info{0, 44100, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 0, 0};
    SNDFILE* file = sf_open(folder.File("p24.wav").c_str(), SFM_WRITE, &info);
    ASSERT_TRUE(file);
    sf_writef_int(file, aligned.data(), static_cast<sf_count_t>(aligned.size()));
    // Closing completes the header and writes out the samples, so it has to happen before ReadAll
    // opens the file.
    sf_close(file);
  }
  {
    // Full scale is 32768, so 0.5 becomes 16384, while 1.5 and -2.0 are clipped. 1 / 65536 comes
    // to 0.5 and rounds to the even 0, and a value that is not a number is expected as 0.
    const std::vector<float> samples = {0.5f, -1.0f, 1.5f, -2.0f, 1.0f / 65536.0f,
                                        std::numeric_limits<float>::quiet_NaN()};
    SF_INFO info{0, 44100, 1, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0, 0};
    SNDFILE* file = sf_open(folder.File("f.wav").c_str(), SFM_WRITE, &info);
    ASSERT_TRUE(file);
    sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(file);
  }
  // 384 / 256 = 1.5 and 640 / 256 = 2.5 round to the even neighbour.
  EXPECT_EQ(ReadAll(folder.File("p24.wav")).left,
            (std::vector<std::int16_t>{0, 2, 2, -2, 32767, -32768, 0x123}));
  EXPECT_EQ(ReadAll(folder.File("f.wav")).left,
            (std::vector<std::int16_t>{16384, -32768, 32767, -32768, 0, 0}));
}

TEST(StereoSourceTest, AnotherRateIsConvertedTo44100) {
  ScratchFolder folder;
  constexpr int kRate = 48000;
  const auto tone = Sine(kRate, 1000.0, 16000.0, kRate);  // one second
  ASSERT_TRUE(WriteSound(folder.File("48k.flac"), tone, 1, kRate,
                         SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
  const Read got = ReadAll(folder.File("48k.flac"));
  // 48000 frames at 48000 Hz last one second, which is 44100 frames after conversion. The margin
  // allows for a few frames gained or lost at the ends.
  EXPECT_NEAR(static_cast<double>(got.left.size()), 44100.0, 64.0);
  EXPECT_EQ(got.left, got.right);
  // Still 1000 Hz and still of amplitude 16000, away from the edges.
  int rising = 0;
  int peak = 0;
  // The bound is written as a sum because size() - 1000 would wrap round for a short result.
  for (std::size_t i = 1000; i + 1000 < got.left.size(); ++i) {
    if (got.left[i - 1] < 0 && got.left[i] >= 0) ++rising;
    peak = std::max(peak, std::abs(static_cast<int>(got.left[i])));
  }
  // About 0.955 s is measured. One crossing more or less at its edges moves the result by about 1
  // Hz, which the margin of 3 absorbs.
  const double seconds = (got.left.size() - 2001) / 44100.0;
  EXPECT_NEAR(rising / seconds, 1000.0, 3.0);
  EXPECT_NEAR(peak, 16000, 160);
}

TEST(BlockWindowTest, BlocksEndBeforeTheirIndexWithSilenceOutsideTheInput) {
  ScratchFolder folder;
  constexpr int kFrames = 9000;
  // The values run from 1 to 9000 and are never 0, so a sample can't be mistaken for the silence
  // around the input.
  const auto left = Ramp(kFrames, 1, 32769);  // left[i] = i + 1
  const auto right = Ramp(kFrames, 2, 32770);
  ASSERT_TRUE(WriteSound(folder.File("r.wav"), Interleave(left, right), 2, 44100,
                         SF_FORMAT_WAV | SF_FORMAT_PCM_16));
  std::string error;
  auto source = StereoSource::Open(folder.File("r.wav"), error);
  ASSERT_TRUE(source) << error;
  BlockWindow window(*source);
  auto samples = std::make_unique<StereoSamples>();
  // 661 and 1323 are where frames 1 and 2 end at 661.5 samples a frame, and 9001 is the first end
  // past the 9000 frames of input.
  for (std::int64_t end : {std::int64_t{661}, std::int64_t{1323}, std::int64_t{5000},
                           std::int64_t{9001}, std::int64_t{11205}, std::int64_t{12000}}) {
    // The end is limited to the input's length, since the window can't hold frames that do not
    // exist. Fill, by contrast, must succeed for the full end and supply the silence.
    EXPECT_TRUE(window.InputHolds(std::min<std::int64_t>(end, kFrames)));
    ASSERT_TRUE(window.Fill(end, *samples));
    for (int i = 0; i < kBlockFrames; ++i) {
      const std::int64_t index = end - kBlockFrames + i;
      const bool inside = index >= 0 && index < kFrames;
      ASSERT_EQ(samples->left[i], inside ? left[index] : 0) << end << " " << i;
      ASSERT_EQ(samples->right[i], inside ? right[index] : 0) << end << " " << i;
    }
  }
  // By now the input has been read to its end, so its length must be known exactly: ended by 9000,
  // not by 8999. Reaching the end does not count as a failure.
  EXPECT_FALSE(window.InputHolds(kFrames + 1));
  EXPECT_TRUE(window.EndedBy(kFrames));
  EXPECT_FALSE(window.EndedBy(kFrames - 1));
  EXPECT_FALSE(window.failed());
}

}  // namespace
}  // namespace kalvestrin
