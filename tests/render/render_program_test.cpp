// The built kalvestrin-render, run as a subprocess on generated sound files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>

#include "analysis/analyze_frame.h"
#include "display/drawing_objects.h"
#include "render_fixture.h"

namespace kalvestrin {
namespace {

using testing::Interleave;
using testing::MakeMusic;
using testing::Music;
using testing::Outcome;
using testing::RunRenderer;
using testing::Slurp;
using testing::Picture;
using testing::ReadPng;
using testing::ScratchFolder;
using testing::Sine;
using testing::WriteSound;

constexpr int kWav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
// The cut has to end inside the first FLAC frame. If it took in a whole frame, the program would
// have some sound to draw and, as with the file cut at half its length, would succeed instead of
// reporting damage.
constexpr std::size_t kFlacHeadersAndABit = 200;  // bytes

// A block of the sound as frame f of the live schedule sees it.
void FillBlock(const std::vector<std::int16_t>& left, const std::vector<std::int16_t>& right,
               std::uint64_t frame, StereoSamples& samples) {
  // A frame lasts 661.5 samples, so frame 1 ends at 661, frame 2 at 1323 and frame 3 at 1984.
  // Working from the frame number each time, rather than adding a rounded step, keeps the half
  // samples from piling up.
  const auto end = static_cast<std::int64_t>(std::floor(frame * 661.5));
  for (int i = 0; i < kBlockFrames; ++i) {
    // The block is the kBlockFrames samples just before end, so its last sample for frame 1 is
    // index 660. The index is signed because an early block can begin before the sound, at a
    // negative position.
    const std::int64_t index = end - kBlockFrames + i;
    // Positions before the start or after the end read as silence. The bound is taken from left
    // alone, so right has to be at least as long.
    const bool inside = index >= 0 && index < static_cast<std::int64_t>(left.size());
    samples.left[i] = inside ? left[index] : 0;
    samples.right[i] = inside ? right[index] : 0;
  }
}

// Band 4 therefore covers columns 64 to 77, and its neighbours 63 and 78 belong to gaps.
constexpr int kBand4Left = 4 * 16;  // at width 644: pitch 16, bars 14 wide
constexpr int kBarWidth644 = 14;

// The right channel is all zeros, so this shows both that the tone lands in the expected band and
// that nothing leaks into the other half.
TEST(RenderProgramTest, LeftOnlyToneShowsBandFourOnTheLeftInStripes) {
  ScratchFolder folder;
  const auto tone = Sine(44100, 1000.0, 10000.0);
  ASSERT_TRUE(WriteSound(folder.File("tone.wav"),
                         Interleave(tone, std::vector<std::int16_t>(tone.size())), 2, 44100,
                         kWav16));
  const Outcome run = RunRenderer({folder.File("tone.wav"), "-o", folder.File("tone.png")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const Picture picture = ReadPng(folder.File("tone.png"));
  ASSERT_EQ(picture.width, 644);
  ASSERT_EQ(picture.height, 131);
  // Rows 0 and 1 lit, row 2 the gap of the stripes, row 3 lit again.
  for (int x = kBand4Left; x < kBand4Left + kBarWidth644; ++x) {
    // Rows are counted from the bottom and y from the top, so row 0 is y 130 and row 3 is y 127.
    EXPECT_EQ(picture.At(x, 130), kBarPen) << x;
    EXPECT_EQ(picture.At(x, 129), kBarPen) << x;
    EXPECT_EQ(picture.At(x, 128), kBlack) << x;
    EXPECT_EQ(picture.At(x, 127), kBarPen) << x;
  }
  EXPECT_EQ(picture.At(kBand4Left - 1, 130), kBlack);  // the gap before band 4
  EXPECT_EQ(picture.At(kBand4Left + kBarWidth644, 130), kBlack);
  // The right half starts at 644 / 2 = 322. It has to be black over its full height, not just in
  // the rows where a bar would begin.
  for (int y = 0; y < 131; ++y) {
    for (int x = 322; x < 644; ++x) ASSERT_EQ(picture.At(x, y), kBlack) << x << "," << y;
  }
}

// The same tone goes to both channels here, but only the left bar is examined.
TEST(RenderProgramTest, ColorModeGivesSolidBarsOfTheColorPen) {
  ScratchFolder folder;
  const auto tone = Sine(44100, 1000.0, 10000.0);
  ASSERT_TRUE(WriteSound(folder.File("tone.wav"), Interleave(tone, tone), 2, 44100, kWav16));
  const Outcome run =
      RunRenderer({"--colors", folder.File("tone.wav"), "-o", folder.File("tone.png")});
  ASSERT_EQ(run.status, 0) << run.err;
  const Picture picture = ReadPng(folder.File("tone.png"));
  ASSERT_EQ(picture.width, 644);
  // The exact shade is not fixed by the test. One pixel of the bar serves as the reference, which
  // must differ from black and from the pen of the stripes, and the rest of the bar is then
  // compared with it.
  const Color pen = picture.At(kBand4Left, 130);
  EXPECT_NE(pen, kBlack);
  EXPECT_NE(pen, kBarPen);
  EXPECT_GT(GreenOf(pen), 0);  // green follows bands 4 to 6
  // Row y 128 is the one that stays black in the striped picture, so including it is what proves
  // the bar is solid.
  for (int y = 128; y <= 130; ++y) {
    for (int x = kBand4Left; x < kBand4Left + kBarWidth644; ++x) {
      EXPECT_EQ(picture.At(x, y), pen) << x << "," << y;
    }
  }
}

// One second of sound at 48000 Hz exercises rate conversion and the copying of one channel to both
// sides in a single run.
TEST(RenderProgramTest, MonoFlacAtAnotherRateShowsOnBothHalvesMirrored) {
  ScratchFolder folder;
  const auto tone = Sine(48000, 1000.0, 12000.0, 48000);
  ASSERT_TRUE(WriteSound(folder.File("tone.flac"), tone, 1, 48000,
                         SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
  const Outcome run = RunRenderer({folder.File("tone.flac"), "-o", folder.File("tone.png")});
  ASSERT_EQ(run.status, 0) << run.err;
  const Picture picture = ReadPng(folder.File("tone.png"));
  ASSERT_EQ(picture.width, 644);
  // Without a lit pixel here, an entirely black picture would satisfy the mirror check below.
  EXPECT_EQ(picture.At(kBand4Left, 130), kBarPen);
  for (int y = 0; y < 131; ++y) {
    // Column x pairs with 643 - x: 0 with 643, and 321 with 322, the two columns that meet in the
    // middle.
    for (int x = 0; x < 322; ++x) ASSERT_EQ(picture.At(x, y), picture.At(643 - x, y)) << x;
  }
}

// The arguments go to the program, while the other fields set up the engine that computes the
// expected picture. The two must describe the same run. The defaults stand for a command line
// without options, and since cases are filled in by position, one that sets calibration must spell
// out width, height and colors as well.
struct ScheduleCase {
  const char* name;
  std::vector<std::string> args;
  std::uint64_t frames;  // the frame whose picture is expected
  int width = 644;
  int height = 131;
  bool colors = false;
  // Becomes the divisor of the engine's state.
  std::int32_t calibration = 1;
};

// GoogleTest finds this by the type's namespace and prints the name in place of the raw bytes of
// the case.
void PrintTo(const ScheduleCase& c, std::ostream* os) { *os << c.name; }

class RenderScheduleTest : public ::testing::TestWithParam<ScheduleCase> {};

// The picture is exactly the engine's surface after the scheduled frame.
TEST_P(RenderScheduleTest, PictureIsTheSurfaceAfterTheScheduledFrame) {
  // Frame 45 ends at floor(45 * 661.5) = 29767, still within the sound, while frame 46 would end
  // at 30429, beyond it.
  constexpr int kFrames = 30000;  // 0.68 s: the frame at its end is frame 45
  const ScheduleCase& c = GetParam();
  ScratchFolder folder;
  const Music music = MakeMusic(kFrames);
  ASSERT_TRUE(WriteSound(folder.File("music.wav"), Interleave(music.left, music.right), 2, 44100,
                         kWav16));
  std::vector<std::string> args = {folder.File("music.wav"), "-o", folder.File("music.png")};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const Outcome run = RunRenderer(args);
  ASSERT_EQ(run.status, 0) << run.err;

  // The expected picture is built by replaying the schedule from frame 1. State and surface are
  // handed on from one call to the next, so jumping straight to the last frame would not repeat
  // what the program is asked to do.
  auto state = std::make_unique<AnalyzerState>();
  state->colorMode = c.colors;
  state->divisor = c.calibration;
  auto samples = std::make_unique<StereoSamples>();
  PixelSurface surface;
  ResizeSurface(surface, c.width, c.height);
  // With 0 frames the loop does not run, and the picture is compared with the surface as
  // ResizeSurface left it.
  for (std::uint64_t f = 1; f <= c.frames; ++f) {
    FillBlock(music.left, music.right, f, *samples);
    AnalyzeFrame(*state, *samples, surface);
  }
  const Picture picture = ReadPng(folder.File("music.png"));
  ASSERT_EQ(picture.width, c.width);
  ASSERT_EQ(picture.height, c.height);
  int lit = 0;
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) {
      ASSERT_EQ(picture.At(x, y), PixelAt(surface, x, y)) << x << "," << y;
      lit += picture.At(x, y) != kBlack;
    }
  }
  // Guards against two black pictures agreeing. It is limited to cases expected to show bars: the
  // surfaces 1, 16 and 44 pixels wide, frame 0 and the run of 2500 frames are left out, while
  // frame 80, soon after the end, still has to show something.
  if (c.width >= 45 && c.frames > 0 && c.frames < 200) {
    EXPECT_GT(lit, 0);
  }
}

// A time picks the last frame that has ended by then: 0.2 s is sample 8820, and 8820 / 661.5 =
// 13.3 gives frame 13. The time 0.195 s is sample 8599.5, exactly 13 * 661.5, so it must give 13
// too and not slip to 12 through rounding. A frame number past the end is not cut back to 45,
// since the bars go on falling in the silence.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenderScheduleTest,
    ::testing::Values(
        ScheduleCase{"EndOfInput", {}, 45},
        ScheduleCase{"Frames", {"--frames", "20", "--size", "300x100"}, 20, 300, 100},
        ScheduleCase{"At", {"--at", "0.2"}, 13},
        ScheduleCase{"AtATick", {"--at=0.195"}, 13},
        ScheduleCase{"FramesZero", {"--frames", "0"}, 0},
        ScheduleCase{"PastTheEnd", {"--frames", "80"}, 80},
        ScheduleCase{"LongPastTheEnd", {"--frames", "2500"}, 2500},
        ScheduleCase{"ColorsCalibratedWideOverlapping",
                     {"--colors", "--calibration", "40", "--frames", "30", "--size", "1024x200"},
                     30, 1024, 200, true, 40},
        ScheduleCase{"Tiny", {"--frames", "6", "--size", "1x1"}, 6, 1, 1},
        ScheduleCase{"Narrow", {"--frames", "6", "--size", "44x200"}, 6, 44, 200},
        ScheduleCase{"Tall", {"--frames", "4", "--size", "16x16384"}, 4, 16, 16384}),
    [](const auto& info) { return std::string(info.param.name); });

// The count has twenty digits and is larger than the greatest 64-bit value, 18446744073709551615.
// It still has to be accepted, and the run has to end rather than step through that many frames.
TEST(RenderProgramTest, HugeFrameCountsFinishWithThePictureOfSilence) {
  ScratchFolder folder;
  const auto tone = Sine(4410, 1000.0, 10000.0);
  ASSERT_TRUE(WriteSound(folder.File("t.wav"), Interleave(tone, tone), 2, 44100, kWav16));
  const Outcome run = RunRenderer(
      {folder.File("t.wav"), "-o", folder.File("t.png"), "--frames", "99999999999999999999"});
  ASSERT_EQ(run.status, 0) << run.err;
  // Long after the end every bar has fallen to 0, erasing its rows down to row 0.
  const Picture picture = ReadPng(folder.File("t.png"));
  // The loop below would pass without checking anything if the picture held no pixels, so its size
  // is established first.
  ASSERT_EQ(picture.width, 644);
  for (Color pixel : picture.pixels) ASSERT_EQ(pixel, kBlack);
}

// What a cut FLAC file holds before the cut is its input, as if the file ended there.
TEST(RenderProgramTest, FlacCutAtHalfItsLengthRendersItsFirstHalf) {
  // Three seconds, or 132300 frames.
  constexpr int kFrames = 3 * 44100;
  ScratchFolder folder;
  const Music music = MakeMusic(kFrames);
  const auto interleaved = Interleave(music.left, music.right);
  ASSERT_TRUE(WriteSound(folder.File("whole.flac"), interleaved, 2, 44100,
                         SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
  const std::string whole = Slurp(folder.File("whole.flac"));
  // The temporary stream is destroyed at the end of this statement, which writes out and closes
  // the file before the renderer opens it.
  std::ofstream(folder.File("cut.flac"), std::ios::binary) << whole.substr(0, whole.size() / 2);
  const Outcome run = RunRenderer({folder.File("cut.flac"), "-o", folder.File("cut.png")});
  ASSERT_EQ(run.status, 0) << run.err;
  // The first line break must also be the last character, so there is exactly one line. An empty
  // message would get through here, because npos equals 0 - 1, but it is stopped by the search for
  // the marker.
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  const std::string marker = "(frame ";
  const std::size_t at = run.err.find(marker);
  ASSERT_NE(at, std::string::npos) << run.err;
  EXPECT_NE(run.err.find(folder.File("cut.flac") + ": damaged from "), std::string::npos);
  // Reads the digits after the marker and stops at the first other character. The assertion above
  // matters here, since with no marker the position would be meaningless.
  const int damagedAt = std::stoi(run.err.substr(at + marker.size()));
  // Compressed size does not follow time exactly, so half of the bytes need not hold half of the
  // frames. The accepted range is above 52920 and up to 66150 of the 132300 frames.
  EXPECT_GT(damagedAt, kFrames * 2 / 5);
  EXPECT_LE(damagedAt, kFrames / 2);

  // The same sound, whole up to the damage, as a file that ends there.
  ASSERT_TRUE(WriteSound(folder.File("half.wav"),
                         std::vector<std::int16_t>(interleaved.begin(),
                                                   interleaved.begin() + 2 * damagedAt),
                         2, 44100, kWav16));
  // Neither run names a frame, so each draws the one at the end of its input. The pictures can
  // only be expected to match if the program takes the damaged file to end at the frame it
  // reported.
  ASSERT_EQ(RunRenderer({folder.File("half.wav"), "-o", folder.File("half.png")}).status, 0);
  const Picture cut = ReadPng(folder.File("cut.png"));
  const Picture half = ReadPng(folder.File("half.png"));
  ASSERT_EQ(cut.width, 644);
  // Comparing inside EXPECT_TRUE keeps a failure from printing every pixel of both pictures.
  EXPECT_TRUE(cut.pixels == half.pixels);
  EXPECT_TRUE(std::any_of(cut.pixels.begin(), cut.pixels.end(),
                          [](Color c) { return c != kBlack; }));
}

// Both options work without a sound file or an output, and answer on standard output with status
// 0.
TEST(RenderProgramTest, HelpAndVersion) {
  const Outcome version = RunRenderer({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "kalvestrin-render 2.0\n");
  const Outcome help = RunRenderer({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: kalvestrin-render"), std::string::npos);
  EXPECT_EQ(help.err, "");
}

// The named text may begin with "@" as well. It is expanded like an argument, so the message has
// to give the full path as it was passed.
struct BadInputCase {
  const char* name;
  std::vector<std::string> args;  // "@" before a name puts it in the test's folder
  const char* named;              // what the message must name
  const char* what;               // and what it must say about it
};

void PrintTo(const BadInputCase& c, std::ostream* os) { *os << c.name; }

class RenderBadInputTest : public ::testing::TestWithParam<BadInputCase> {};

// One line on standard error, status 2, and neither a picture nor a temporary file.
TEST_P(RenderBadInputTest, FailsWithStatusTwoOneLineAndNoFile) {
  ScratchFolder folder;
  const auto tone = Sine(8000, 1000.0, 10000.0);
  ASSERT_TRUE(WriteSound(folder.File("good.wav"), Interleave(tone, tone), 2, 44100, kWav16));
  // A valid file whose only oddity is its sample rate of 1 Hz.
  ASSERT_TRUE(WriteSound(folder.File("slow.wav"), tone, 1, 1, kWav16));
  std::filesystem::create_directory(folder.File("sub"));
  std::ofstream(folder.File("notes.txt")) << "no sound here\n";
  // Opening the stream is enough to create the file, which stays at zero bytes.
  std::ofstream(folder.File("empty.wav")).flush();
  {
    const std::string good = Slurp(folder.File("good.wav"));
    // In the usual WAV layout the format chunk's contents run from byte 20 to byte 35, so 30 bytes
    // end in the middle of them.
    std::ofstream(folder.File("cut.wav"), std::ios::binary) << good.substr(0, 30);
    // The usual header is 12 bytes for RIFF, 24 for the format chunk and 8 to open the data chunk,
    // 44 in all. Bytes 20 and 21 hold the encoding.
    std::string badFormat = good.substr(0, 44);
    badFormat[20] = '\x7f';  // an unknown sample encoding
    badFormat[21] = '\x7f';
    std::ofstream(folder.File("odd.wav"), std::ios::binary) << badFormat;
    const auto tone = Sine(20000, 1000.0, 10000.0);
    ASSERT_TRUE(WriteSound(folder.File("whole.flac"), tone, 1, 44100,
                           SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
    // Its headers and the first bytes of its first frame: no sound at all.
    std::ofstream(folder.File("cut.flac"), std::ios::binary)
        << Slurp(folder.File("whole.flac")).substr(0, kFlacHeadersAndABit);
    std::filesystem::remove(folder.File("whole.flac"));
  }
  // Taken after the inputs are prepared and just before the run, so the comparison at the end
  // notices a file that was added as well as one that was removed.
  const std::vector<std::string> before = folder.Names();

  std::vector<std::string> args;
  std::string named = GetParam().named;
  for (const std::string& a : GetParam().args) {
    // For example "@o.png" becomes a path in the scratch folder, while "--size" is passed on as it
    // stands.
    args.push_back(a.starts_with("@") ? folder.File(a.substr(1)) : a);
  }
  if (named.starts_with("@")) named = folder.File(named.substr(1));
  const Outcome run = RunRenderer(args);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  // Has to precede the check for a single line, which an empty message would pass because find
  // gives npos and size() - 1 wraps round to the same value.
  ASSERT_FALSE(run.err.empty());
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  EXPECT_TRUE(run.err.starts_with("kalvestrin-render: ")) << run.err;
  EXPECT_NE(run.err.find(named), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(GetParam().what), std::string::npos) << run.err;
  EXPECT_EQ(folder.Names(), before);
}

// Each case has one mistake in an otherwise valid command line, so the message can be tied to it.
// Option cases use good.wav, and cases about the sound file name a usable output. The size cases
// lie just outside the limits: a width of 0, and a height of 16385 where 16384 is accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenderBadInputTest,
    ::testing::Values(
        BadInputCase{"MissingFile", {"@missing.wav", "-o", "@o.png"}, "@missing.wav",
                     "No such file"},
        BadInputCase{"Folder", {"@sub", "-o", "@o.png"}, "@sub", "is a folder"},
        BadInputCase{"NotSound", {"@notes.txt", "-o", "@o.png"}, "@notes.txt", "unsupported"},
        BadInputCase{"Empty", {"@empty.wav", "-o", "@o.png"}, "@empty.wav", "unsupported"},
        BadInputCase{"Cut", {"@cut.wav", "-o", "@o.png"}, "@cut.wav", "damaged"},
        BadInputCase{"FlacCutBeforeItsSound", {"@cut.flac", "-o", "@o.png"}, "@cut.flac",
                     "damaged"},
        BadInputCase{"UnknownEncoding", {"@odd.wav", "-o", "@o.png"}, "@odd.wav", "damaged"},
        BadInputCase{"RateOfOneHertz", {"@slow.wav", "-o", "@o.png"}, "@slow.wav",
                     "sample rate of 1 Hz"},
        BadInputCase{"NoOutputFolder", {"@good.wav", "-o", "@nowhere/o.png"}, "@nowhere/o.png",
                     "does not exist"},
        BadInputCase{"OutputIsAFolder", {"@good.wav", "-o", "@sub"}, "@sub", "is a folder"},
        BadInputCase{"NoOutput", {"@good.wav"}, "-o FILE.png", "required"},
        BadInputCase{"SizeZero", {"@good.wav", "-o", "@o.png", "--size", "0x131"}, "--size",
                     "1 to 16384"},
        BadInputCase{"SizeTooLarge", {"@good.wav", "-o", "@o.png", "--size", "644x16385"},
                     "--size", "1 to 16384"},
        BadInputCase{"SizeMalformed", {"@good.wav", "-o", "@o.png", "--size", "big"}, "--size",
                     "WIDTHxHEIGHT"},
        BadInputCase{"FramesNegative", {"@good.wav", "-o", "@o.png", "--frames", "-2"},
                     "--frames", "negative"},
        BadInputCase{"FramesMalformed", {"@good.wav", "-o", "@o.png", "--frames", "ten"},
                     "--frames", "not a whole number"},
        BadInputCase{"AtNegative", {"@good.wav", "-o", "@o.png", "--at", "-1"}, "--at",
                     "negative"},
        BadInputCase{"AtMalformed", {"@good.wav", "-o", "@o.png", "--at", "1,5"}, "--at",
                     "not a number"},
        BadInputCase{"CalibrationZero", {"@good.wav", "-o", "@o.png", "--calibration", "0"},
                     "--calibration", "must be 1"},
        BadInputCase{"UnknownOption", {"@good.wav", "-o", "@o.png", "--fast"}, "--fast",
                     "unknown option"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kalvestrin
