/*
 * Tests how command-line arguments become a RenderOptions, and how bad ones are reported. Accepted
 * arguments are checked field by field, including the defaults and the numbers too large for their
 * type. For times and for refused arguments, tables of cases feed one parameterised test each. A
 * refusal returns false and leaves its reason in error, which is why the successful cases print
 * error when they fail.
 */
#include "app/render/render_options.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace kalvestrin {
namespace {

// Lets a test write its arguments as a braced list, which becomes the vector that
// ParseRenderOptions is given. The views point into string literals, so they outlive the call.
bool Parse(std::vector<std::string_view> args, RenderOptions& options, std::string& error) {
  return ParseRenderOptions(args, options, error);
}

TEST(RenderOptionsTest, DefaultsAreTheOriginalWindowAndTheEndOfTheInput) {
  RenderOptions options;
  std::string error;
  ASSERT_TRUE(Parse({"in.wav", "-o", "out.png"}, options, error)) << error;
  EXPECT_EQ(options.inputPath, "in.wav");
  EXPECT_EQ(options.outputPath, "out.png");
  EXPECT_EQ(options.stop, RenderStop::kEndOfInput);
  EXPECT_EQ(options.width, 644);
  EXPECT_EQ(options.height, 131);
  EXPECT_FALSE(options.colors);
  EXPECT_EQ(options.calibration, 1);
}

TEST(RenderOptionsTest, EveryOptionInEitherSpelling) {
  RenderOptions options;
  std::string error;
  // Values come both as a separate argument and after "=". The "--" ends the options, so "-in.wav"
  // is taken as the input file although it starts with a dash.
  ASSERT_TRUE(Parse({"--size", "1024x768", "--colors", "--calibration=37", "--output=o.png",
                     "--frames", "12", "--", "-in.wav"},
                    options, error))
      << error;
  EXPECT_EQ(options.inputPath, "-in.wav");
  EXPECT_EQ(options.outputPath, "o.png");
  EXPECT_EQ(options.width, 1024);
  EXPECT_EQ(options.height, 768);
  EXPECT_TRUE(options.colors);
  EXPECT_EQ(options.calibration, 37);
  EXPECT_EQ(options.stop, RenderStop::kFrames);
  EXPECT_EQ(options.frames, 12u);
}

struct AtCase {
  const char* text;
  std::uint64_t ns;
};

void PrintTo(const AtCase& c, std::ostream* os) { *os << c.text; }

class RenderOptionsAtTest : public ::testing::TestWithParam<AtCase> {};

// Digits beyond the ninth decimal are cut off, not rounded: 0.0149999999999 s is 14999999.9999 ns
// and becomes 14999999. Rounding up would give 15000000, which is already the tick of frame 1. A
// number of seconds too large for 64 bits of nanoseconds becomes the largest value.
TEST_P(RenderOptionsAtTest, SecondsBecomeWholeNanoseconds) {
  RenderOptions options;
  std::string error;
  ASSERT_TRUE(Parse({"in.wav", "-o", "o.png", "--at", GetParam().text}, options, error)) << error;
  EXPECT_EQ(options.stop, RenderStop::kTime);
  EXPECT_EQ(options.timeNs, GetParam().ns);
}

INSTANTIATE_TEST_SUITE_P(
    Seconds, RenderOptionsAtTest,
    ::testing::Values(AtCase{"0", 0}, AtCase{"2", 2'000'000'000}, AtCase{"2.5", 2'500'000'000},
                      AtCase{".015", 15'000'000}, AtCase{"3.", 3'000'000'000},
                      AtCase{"0.0149999999999", 14'999'999},
                      AtCase{"99999999999999999999999", std::numeric_limits<std::uint64_t>::max()}));

TEST(RenderOptionsTest, HugeFrameCountsSaturate) {
  RenderOptions options;
  std::string error;
  // The count is about 1.2e29 and the largest 64-bit value about 1.8e19, so it is held at that
  // maximum and not refused or wrapped round.
  ASSERT_TRUE(Parse({"in.wav", "-o", "o.png", "--frames", "123456789012345678901234567890"},
                    options, error));
  EXPECT_EQ(options.frames, std::numeric_limits<std::uint64_t>::max());
}

TEST(RenderOptionsTest, HelpAndVersionNeedNoFiles) {
  RenderOptions options;
  std::string error;
  // Both requests are accepted without an input or output, which other command lines must name.
  ASSERT_TRUE(Parse({"--help"}, options, error));
  EXPECT_TRUE(options.help);
  ASSERT_TRUE(Parse({"--version"}, options, error));
  EXPECT_TRUE(options.version);
  EXPECT_EQ(RenderVersionLine(), "kalvestrin-render 2.0\n");
}

struct BadCase {
  std::vector<std::string_view> args;
  const char* messagePart;  // the option or argument named, and what is wrong
};

// Shows the last argument, which in most rows is the faulty value. The check for an empty list
// comes first because back() on an empty vector is undefined.
void PrintTo(const BadCase& c, std::ostream* os) { *os << "'" << (c.args.empty() ? "" : c.args.back()) << "'"; }

class RenderOptionsBadTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(RenderOptionsBadTest, GivesOneLineNamingTheOption) {
  RenderOptions options;
  std::string error;
  EXPECT_FALSE(ParseRenderOptions(GetParam().args, options, error));
  // Only a part of the message is compared, so the rest of its wording may change without touching
  // the table.
  EXPECT_NE(error.find(GetParam().messagePart), std::string::npos) << error;
  // The message carries no newline of its own, so it stays one line wherever it is printed.
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

// Several rows sit just outside a limit: 16385 is one above the largest side, and 2147483648 is
// one above the largest 32-bit signed integer. A size such as 0x131 has the right form and fails
// on its range, while -1x5 already fails on its form.
INSTANTIATE_TEST_SUITE_P(
    Bad, RenderOptionsBadTest,
    ::testing::Values(
        BadCase{{"in.wav"}, "-o FILE.png or --video FILE is required"},
        BadCase{{"-o", "o.png"}, "no input file"},
        BadCase{{"a.wav", "b.wav", "-o", "o.png"}, "more than one input file"},
        BadCase{{"in.wav", "-o"}, "option -o needs a value"},
        BadCase{{"in.wav", "-o", ""}, "file name is empty"},
        BadCase{{"in.wav", "-o", "o.png", "--loud"}, "unknown option '--loud'"},
        BadCase{{"in.wav", "-o", "o.png", "-x"}, "unknown option '-x'"},
        BadCase{{"in.wav", "-o", "o.png", "--colors=yes"}, "--colors takes no value"},
        BadCase{{"in.wav", "-o", "o.png", "--size", "0x131"}, "--size: '0x131': each side"},
        BadCase{{"in.wav", "-o", "o.png", "--size", "644x0"}, "each side must be 1 to 16384"},
        BadCase{{"in.wav", "-o", "o.png", "--size", "16385x16"}, "each side must be 1 to 16384"},
        BadCase{{"in.wav", "-o", "o.png", "--size", "644"}, "--size: '644' is not of the form"},
        BadCase{{"in.wav", "-o", "o.png", "--size", "-1x5"}, "--size: '-1x5' is not of the form"},
        BadCase{{"in.wav", "-o", "o.png", "--size", "6 4x1"}, "is not of the form"},
        BadCase{{"in.wav", "-o", "o.png", "--frames", "-3"}, "--frames: '-3' is negative"},
        BadCase{{"in.wav", "-o", "o.png", "--frames", "1.5"}, "--frames: '1.5' is not a whole"},
        BadCase{{"in.wav", "-o", "o.png", "--frames", ""}, "--frames: '' is not a whole"},
        BadCase{{"in.wav", "-o", "o.png", "--frames", "12a"}, "--frames: '12a'"},
        BadCase{{"in.wav", "-o", "o.png", "--at", "-0.5"}, "--at: '-0.5' is negative"},
        BadCase{{"in.wav", "-o", "o.png", "--at", "1e3"}, "--at: '1e3' is not a number"},
        BadCase{{"in.wav", "-o", "o.png", "--at", "."}, "--at: '.' is not a number"},
        BadCase{{"in.wav", "-o", "o.png", "--at", "1.2.3"}, "--at: '1.2.3' is not a number"},
        BadCase{{"in.wav", "-o", "o.png", "--calibration", "0"}, "--calibration: '0' must be 1"},
        BadCase{{"in.wav", "-o", "o.png", "--calibration", "-4"}, "'-4' is negative"},
        BadCase{{"in.wav", "-o", "o.png", "--calibration", "2147483648"}, "must be 1 to"},
        BadCase{{"in.wav", "-o", "o.png", "--calibration", "x"}, "'x' is not a whole number"},
        BadCase{{"in.wav", "-o", "o.png", "--frames", "3", "--at", "1"}, "exclude each other"}));

}  // namespace
}  // namespace kalvestrin
