// The --video stream: its header, its frames, and what ffmpeg reads of it.
#include "app/render/video_stream.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>

#include "analysis/analyze_frame.h"
#include "render_fixture.h"

namespace kalvestrin {
namespace {

using testing::Interleave;
using testing::MakeMusic;
using testing::Outcome;
using testing::Music;
using testing::Picture;
using testing::ReadPng;
using testing::RunRenderer;
using testing::ScratchFolder;
using testing::Slurp;
using testing::SpawnRenderer;
using testing::WriteSound;

// What a reader may differ by from the surface after decoding: the rounding of the conversion
// both ways, and of ffmpeg's own fixed-point conversion back.
constexpr int kRoundingTolerance = 2;
constexpr int kFfmpegTolerance = 3;

// Full-range BT.601 back to RGB, as a reader of the stream does it.
Color FromYCbCr(int y, int cb, int cr) {
  // Rounding comes before clamping, and the limits are long because lround returns long and clamp
  // needs one type for all three.
  const auto channel = [](double v) { return static_cast<int>(std::clamp(std::lround(v), 0l, 255l)); };
  // Cb and Cr are centred on 128, where both corrections vanish and all three channels equal y.
  return MakeColor(channel(y + 1.402 * (cr - 128)),
                   channel(y - 0.344136 * (cb - 128) - 0.714136 * (cr - 128)),
                   channel(y + 1.772 * (cb - 128)));
}

// Each channel has to be within the tolerance on its own, so a large error in one can't be hidden
// by the other two.
bool Near(Color a, Color b, int tolerance) {
  return std::abs(RedOf(a) - RedOf(b)) <= tolerance &&
         std::abs(GreenOf(a) - GreenOf(b)) <= tolerance &&
         std::abs(BlueOf(a) - BlueOf(b)) <= tolerance;
}

TEST(VideoStreamTest, EveryColourComesBackWithinTheRounding) {
  // Steps of 15 reach 0 and 255 exactly, giving 18 levels per channel and 5832 colours.
  for (int r = 0; r < 256; r += 15) {
    for (int g = 0; g < 256; g += 15) {
      for (int b = 0; b < 256; b += 15) {
        const Color color = MakeColor(r, g, b);
        const YCbCr c = ToYCbCr(color);
        ASSERT_TRUE(Near(FromYCbCr(c.y, c.cb, c.cr), color, kRoundingTolerance))
            << r << "," << g << "," << b;
      }
    }
  }
  // Black has to convert without any rounding error, because the stream tests demand exact black
  // wherever the picture is black.
  const YCbCr black = ToYCbCr(kBlack);
  EXPECT_EQ(black.y, 0);
  EXPECT_EQ(black.cb, 128);
  EXPECT_EQ(black.cr, 128);
  // White at 255 shows that the full range is used; the limited range would put it at 235.
  EXPECT_EQ(ToYCbCr(MakeColor(255, 255, 255)).y, 255);
}

struct Stream {
  std::string header;
  int width = 0;
  int height = 0;
  std::vector<std::string> frames;  // the three planes of each
  // Set only after the last byte has been accounted for. An early return leaves it false, though
  // frames read up to that point stay in the list.
  bool wellFormed = false;
};

Stream ParseStream(const std::string& bytes) {
  Stream stream;
  const std::size_t eol = bytes.find('\n');
  if (eol == std::string::npos) return stream;
  stream.header = bytes.substr(0, eol);
  std::istringstream tokens(stream.header);
  for (std::string token; tokens >> token;) {
    // Only the size is taken from the header. The other tokens the renderer writes begin with
    // different letters, and the stream test compares the whole line separately.
    if (token[0] == 'W') stream.width = std::stoi(token.substr(1));
    if (token[0] == 'H') stream.height = std::stoi(token.substr(1));
  }
  // All three planes have full resolution, so a frame of 644 by 131 takes 3 * 84364 = 253092
  // bytes.
  const std::size_t planes = 3 * static_cast<std::size_t>(stream.width) * stream.height;
  std::size_t at = eol + 1;
  // A header with nothing after it skips the loop and counts as well formed, which is what a run
  // of 0 frames produces.
  while (at < bytes.size()) {
    // The order of the two tests matters: once the six bytes of the marker are known to be there,
    // the subtraction can't wrap below zero.
    if (bytes.compare(at, 6, "FRAME\n") != 0 || bytes.size() - at - 6 < planes) return stream;
    stream.frames.push_back(bytes.substr(at + 6, planes));
    at += 6 + planes;
  }
  stream.wellFormed = true;
  return stream;
}

Color PixelOf(const Stream& stream, std::size_t frame, int x, int y) {
  const std::size_t plane = static_cast<std::size_t>(stream.width) * stream.height;
  const std::size_t at = static_cast<std::size_t>(y) * stream.width + x;
  // A plain char may be signed, which would turn the neutral 128 into -128.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(stream.frames[frame][i]); };
  // The planes follow one another as Y, Cb and Cr, each stored row by row, so the same offset
  // finds the pixel in all three.
  return FromYCbCr(byte(at), byte(plane + at), byte(2 * plane + at));
}

struct VideoCase {
  const char* name;
  std::vector<std::string> args;
  std::uint64_t frames;  // how many the stream holds
  int width = 644;
  int height = 131;
  bool colors = false;
};

void PrintTo(const VideoCase& c, std::ostream* os) { *os << c.name; }

// Each test gets a new fixture, with its own folder and its own copy of the sound. The sound is
// kept in memory as well, so that the expected frames are computed from the samples and not from
// the file.
class RenderVideoTest : public ::testing::TestWithParam<VideoCase> {
 protected:
  static constexpr int kSoundFrames = 30000;  // 0.68 s: the frame at its end is frame 45

  void SetUp() override {
    music_ = MakeMusic(kSoundFrames);
    // A fatal failure in SetUp keeps the test body from running, so no test starts without its
    // sound.
    ASSERT_TRUE(WriteSound(folder_.File("music.wav"), Interleave(music_.left, music_.right), 2,
                           44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
  }

  // Calls check(frame, surface) with the engine's surface after each frame of the case.
  template <typename Check>
  void ForEachEngineFrame(const VideoCase& c, Check check) {
    // Each call begins with a fresh state and surface and replays from frame 1, so tests can't
    // influence one another through it.
    auto state = std::make_unique<AnalyzerState>();
    state->colorMode = c.colors;
    auto samples = std::make_unique<StereoSamples>();
    PixelSurface surface;
    ResizeSurface(surface, c.width, c.height);
    for (std::uint64_t f = 1; f <= c.frames; ++f) {
      const auto end = static_cast<std::int64_t>(std::floor(f * 661.5));
      for (int i = 0; i < kBlockFrames; ++i) {
        const std::int64_t index = end - kBlockFrames + i;
        const bool inside = index >= 0 && index < kSoundFrames;
        samples->left[i] = inside ? music_.left[index] : 0;
        samples->right[i] = inside ? music_.right[index] : 0;
      }
      AnalyzeFrame(*state, *samples, surface);
      // Engine frames count from 1 and stream frames from 0. The surface is drawn on again for the
      // next frame, so check has to finish its comparison during the call.
      check(f - 1, surface);
    }
  }

  ScratchFolder folder_;
  Music music_;
};

// Frame f of the stream is the picture after frame f, and its last frame is the PNG of the
// same run: bars where the picture has bars, black exactly where it is black.
TEST_P(RenderVideoTest, StreamHoldsEveryFrameUpToThePicturesFrame) {
  const VideoCase& c = GetParam();
  // With "-" the stream goes to standard output, so run.out holds its bytes while the picture goes
  // to a file.
  std::vector<std::string> args = {folder_.File("music.wav"), "--video", "-", "-o",
                                   folder_.File("last.png")};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const Outcome run = RunRenderer(args);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const Stream stream = ParseStream(run.out);
  ASSERT_TRUE(stream.wellFormed);
  // 200:3 is about 66.67 frames a second, which equals 44100 / 661.5. Ip means progressive, A1:1
  // square pixels, and C444 colour planes of full size.
  EXPECT_EQ(stream.header, "YUV4MPEG2 W" + std::to_string(c.width) + " H" +
                               std::to_string(c.height) + " F200:3 Ip A1:1 C444 XCOLORRANGE=FULL");
  // The checks below index the frames by number, so the count has to be right before they start.
  ASSERT_EQ(stream.frames.size(), c.frames);
  // Nothing else may be left in the folder: no temporary file, and no file called "-".
  EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"last.png", "music.wav"}));

  int lit = 0;
  // An ASSERT inside the lambda leaves only the lambda, so the remaining frames are still compared
  // after one has failed.
  ForEachEngineFrame(c, [&](std::size_t frame, const PixelSurface& surface) {
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        const Color want = PixelAt(surface, x, y);
        const Color got = PixelOf(stream, frame, x, y);
        if (want == kBlack) {
          ASSERT_EQ(got, kBlack) << "frame " << frame + 1 << " at " << x << "," << y;
        } else {
          ASSERT_TRUE(Near(got, want, kRoundingTolerance))
              << "frame " << frame + 1 << " at " << x << "," << y;
          ++lit;
        }
      }
    }
  });
  EXPECT_GT(lit, 0);
  // The index c.frames - 1 below would wrap round for a case without frames.
  if (c.frames == 0) return;
  const Picture picture = ReadPng(folder_.File("last.png"));
  ASSERT_EQ(picture.width, c.width);
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) {
      const Color got = PixelOf(stream, c.frames - 1, x, y);
      // Compares two outputs of the same run directly, without the engine in between.
      ASSERT_TRUE(picture.At(x, y) == kBlack ? got == kBlack
                                             : Near(got, picture.At(x, y), kRoundingTolerance))
          << x << "," << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RenderVideoTest,
    ::testing::Values(VideoCase{"EndOfInput", {}, 45},
                      VideoCase{"FramesColorsSmall",
                                {"--frames", "20", "--colors", "--size", "300x60"},
                                20, 300, 60, true},
                      // Long after the end the picture stops changing and is repeated.
                      VideoCase{"PastTheEnd", {"--frames", "700", "--size", "64x40"}, 700, 64, 40}),
    [](const auto& info) { return std::string(info.param.name); });

// Being a TEST_F, this has no parameter, so GetParam can't be used. It shows that --video needs no
// -o beside it, and that 0 frames give a header and nothing more.
TEST_F(RenderVideoTest, AFileAloneAndFrameZero) {
  const Outcome alone = RunRenderer({folder_.File("music.wav"), "--video", folder_.File("v.y4m"),
                                     "--frames", "3"});
  ASSERT_EQ(alone.status, 0) << alone.err;
  EXPECT_EQ(alone.out, "");
  EXPECT_EQ(ParseStream(Slurp(folder_.File("v.y4m"))).frames.size(), 3u);
  const Outcome none = RunRenderer({folder_.File("music.wav"), "--video", "-", "--frames", "0"});
  ASSERT_EQ(none.status, 0) << none.err;
  const Stream empty = ParseStream(none.out);
  EXPECT_TRUE(empty.wellFormed);
  EXPECT_TRUE(empty.frames.empty());
  EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"music.wav", "v.y4m"}));
}

// The renderer's standard output through a pipe into ffmpeg, which turns it back into RGB. The
// stripes' pen has middle values, which a reader that took the range as limited would move
// by more than the tolerance.
TEST_F(RenderVideoTest, FfmpegReadsTheStreamFromAPipeAsTheSameColours) {
  // The test is skipped, not failed, on a machine that has no ffmpeg at this path.
  if (access("/usr/bin/ffmpeg", X_OK) != 0) GTEST_SKIP() << "ffmpeg is not installed";
  const VideoCase c{"", {}, 45};
  int pipeFds[2];
  // O_CLOEXEC keeps the children from inheriting stray pipe ends. If ffmpeg held a write end
  // itself, it would never see the stream finish.
  ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
  const pid_t renderer = SpawnRenderer({folder_.File("music.wav"), "--video", "-"},
                                       pipeFds[1], -1);
  // The raw rgb24 output has no header, just 3 bytes per pixel, frame after frame. With -nostdin
  // ffmpeg does not look for commands on the input that carries the stream.
  std::vector<std::string> ffmpeg = {"/usr/bin/ffmpeg", "-nostdin",   "-v", "error", "-f",
                                     "yuv4mpegpipe",    "-i",         "pipe:0", "-f", "rawvideo",
                                     "-pix_fmt",        "rgb24",      folder_.File("rgb")};
  std::vector<char*> argv;
  // The pointers lead into the strings of the ffmpeg vector, which must stay unchanged until
  // posix_spawn has been called.
  for (auto& a : ffmpeg) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The duplicate at descriptor 0 does not carry the close-on-exec flag, so it survives into
  // ffmpeg.
  posix_spawn_file_actions_adddup2(&actions, pipeFds[0], 0);
  pid_t reader = -1;
  const int spawned = posix_spawn(&reader, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // Both ends have to be closed here before waiting. An open write end would keep ffmpeg waiting
  // for more, and an open read end would leave the renderer stuck on a full pipe if ffmpeg stopped
  // early. Doing it ahead of the assertions closes them on failure too.
  close(pipeFds[0]);
  close(pipeFds[1]);
  ASSERT_GT(renderer, 0);
  ASSERT_EQ(spawned, 0);
  int status = -1;
  // Waiting for the writer first works because ffmpeg is already running and emptying the pipe.
  ASSERT_EQ(waitpid(renderer, &status, 0), renderer);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ASSERT_EQ(waitpid(reader, &status, 0), reader);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

  const std::string rgb = Slurp(folder_.File("rgb"));
  const std::size_t frameBytes = 3 * static_cast<std::size_t>(c.width) * c.height;
  // 45 frames of 253092 bytes make 11389140.
  ASSERT_EQ(rgb.size(), c.frames * frameBytes);
  int lit = 0;
  ForEachEngineFrame(c, [&](std::size_t frame, const PixelSurface& surface) {
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        // Here the three bytes of a pixel lie side by side, unlike the separate planes of the
        // stream: pixel 2 of the first row starts at byte 6.
        const std::size_t at = frame * frameBytes + 3 * (static_cast<std::size_t>(y) * c.width + x);
        const Color got = MakeColor(static_cast<unsigned char>(rgb[at]),
                                    static_cast<unsigned char>(rgb[at + 1]),
                                    static_cast<unsigned char>(rgb[at + 2]));
        const Color want = PixelAt(surface, x, y);
        lit += want != kBlack;
        // Black is held only to the tolerance here, since ffmpeg's own conversion lies in between.
        ASSERT_TRUE(Near(got, want, kFfmpegTolerance))
            << "frame " << frame + 1 << " at " << x << "," << y << ": " << std::hex << got
            << " for " << want;
      }
    }
  });
  EXPECT_GT(lit, 0);
}

}  // namespace
}  // namespace kalvestrin
