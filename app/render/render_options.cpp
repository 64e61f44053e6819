/*
 * Turns the command line into RenderOptions and supplies the help and version texts.
 * ParseRenderOptions walks the arguments once, splits each option from its value and hands sizes
 * and numbers to the parsers above it, which write their results straight into the options. Rules
 * that involve several arguments, such as a required input, are checked after the walk. The first
 * problem found ends parsing with a one-line error, so the options may then be partly filled.
 */
#include "app/render/render_options.h"

#include <charconv>
#include <limits>
#include <optional>

#include "display/pixel_surface.h"

namespace kalvestrin {
namespace {

constexpr std::string_view kProgramName = "kalvestrin-render";
constexpr int kNsDigits = 9;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// A whole number of decimal digits only; saturates at the top of the range.
std::optional<std::uint64_t> ParseCount(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (!IsDigit(c)) return std::nullopt;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // Tests for overflow before multiplying. With 1844674407370955161 so far, a 5 still fits and
    // gives exactly the 64-bit maximum, while a 6 saturates. Once at the maximum, the value stays
    // there for any further digit, but the loop goes on so that a later non-digit is still
    // rejected.
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
      value = std::numeric_limits<std::uint64_t>::max();
    } else {
      value = value * 10 + digit;
    }
  }
  return value;
}

// Decimal seconds ("12", "1.5", ".25", "3.") as whole nanoseconds, saturated. Digits beyond the
// ninth decimal cannot move a frame boundary, which always lies on a whole nanosecond.
std::optional<std::uint64_t> ParseSecondsNs(std::string_view text) {
  const std::size_t dot = text.find('.');
  const std::string_view whole = text.substr(0, dot);
  const std::string_view fraction =
      dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  // A lone "." or an empty text has no digits at all; one side of the dot may be empty, as in
  // ".25" or "3.".
  if (whole.empty() && fraction.empty()) return std::nullopt;
  // Checks every decimal, including those past the ninth that are dropped below. A second dot is
  // caught here too: "1.5.2" has the fraction "5.2".
  for (char c : fraction) {
    if (!IsDigit(c)) return std::nullopt;
  }
  std::uint64_t seconds = 0;
  if (!whole.empty()) {
    const auto parsed = ParseCount(whole);
    if (!parsed) return std::nullopt;
    seconds = *parsed;
  }
  std::uint64_t ns = 0;
  // Takes exactly nine decimals, with zeros for the absent ones, so that "5" becomes 500000000 ns.
  for (int i = 0; i < kNsDigits; ++i) {
    ns = ns * 10 + (i < static_cast<int>(fraction.size()) ? fraction[i] - '0' : 0);
  }
  constexpr std::uint64_t kNsPerSecond = 1'000'000'000;
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  // The division tests whether the sum below would overflow without computing it.
  if (seconds > (kMax - ns) / kNsPerSecond) return kMax;
  return seconds * kNsPerSecond + ns;
}

std::optional<int> ParseSide(std::string_view text) {
  const auto value = ParseCount(text);
  // ParseCount saturates instead of wrapping round, so a number too long for 64 bits is still
  // above the limit and is refused here.
  if (!value || *value < 1 || *value > static_cast<std::uint64_t>(kMaxSurfaceSide)) {
    return std::nullopt;
  }
  return static_cast<int>(*value);
}

bool ParseSize(std::string_view text, RenderOptions& options, std::string& error) {
  const std::size_t x = text.find_first_of("xX");
  // The form is checked before the range so that each gets its own message: "644" has the wrong
  // form, while "0x131" has the right form but a side out of range. "1x2x3" fails here because
  // "2x3" is not a count.
  if (x == std::string_view::npos || !ParseCount(text.substr(0, x)) ||
      !ParseCount(text.substr(x + 1))) {
    error = "option --size: " + Quoted(text) + " is not of the form WIDTHxHEIGHT, such as 644x131";
    return false;
  }
  const auto width = ParseSide(text.substr(0, x));
  const auto height = ParseSide(text.substr(x + 1));
  if (!width || !height) {
    error = "option --size: " + Quoted(text) + ": each side must be 1 to " +
            std::to_string(kMaxSurfaceSide) + " pixels";
    return false;
  }
  // Stored only after both sides have passed, so a bad size never changes just one of them.
  options.width = *width;
  options.height = *height;
  return true;
}

bool ParseNumberValue(std::string_view option, std::string_view text, RenderOptions& options,
                      std::string& error) {
  // ParseCount and ParseSecondsNs would refuse a minus sign anyway; it is looked for first only to
  // give a clearer message.
  const bool negative = !text.empty() && text.front() == '-';
  if (option == "--frames") {
    const auto frames = negative ? std::nullopt : ParseCount(text);
    if (!frames) {
      error = "option --frames: " + Quoted(text) +
              (negative ? " is negative" : " is not a whole number of frames");
      return false;
    }
    // --frames and --at both set stop, so the later one would win; ParseRenderOptions refuses the
    // pair afterwards.
    options.stop = RenderStop::kFrames;
    options.frames = *frames;
    return true;
  }
  if (option == "--at") {
    const auto ns = negative ? std::nullopt : ParseSecondsNs(text);
    if (!ns) {
      error = "option --at: " + Quoted(text) +
              (negative ? " is negative" : " is not a number of seconds, such as 2.5");
      return false;
    }
    options.stop = RenderStop::kTime;
    options.timeNs = *ns;
    return true;
  }
  // --calibration
  const auto divisor = negative ? std::nullopt : ParseCount(text);
  if (!divisor) {
    error = "option --calibration: " + Quoted(text) +
            (negative ? " is negative" : " is not a whole number");
    return false;
  }
  constexpr auto kMaxDivisor = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
  if (*divisor < 1 || *divisor > kMaxDivisor) {
    error = "option --calibration: " + Quoted(text) + " must be 1 to " +
            std::to_string(kMaxDivisor);
    return false;
  }
  options.calibration = static_cast<std::int32_t>(*divisor);
  return true;
}

// This list must match the branches at the end of the loop in ParseRenderOptions. A name added
// here without a branch of its own would reach ParseNumberValue and be read as --calibration.
bool TakesValue(std::string_view option) {
  return option == "-o" || option == "--output" || option == "--video" || option == "--frames" ||
         option == "--at" || option == "--size" || option == "--calibration";
}

}  // namespace

bool ParseRenderOptions(std::span<const std::string_view> args, RenderOptions& options,
                        std::string& error) {
  // Starts from the defaults, so nothing from an earlier use of the same object remains.
  options = RenderOptions{};
  bool haveFrames = false;
  bool haveAt = false;
  bool haveOutput = false;
  bool haveInput = false;
  bool onlyOperands = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    // A lone "-" counts as an operand and so does an empty argument. After "--" everything does,
    // which lets an input name begin with a dash.
    const bool isOption = !onlyOperands && arg.size() > 1 && arg.front() == '-';
    if (!isOption) {
      if (haveInput) {
        error = "more than one input file: " + Quoted(options.inputPath) + " and " + Quoted(arg);
        return false;
      }
      options.inputPath = std::string(arg);
      haveInput = true;
      continue;
    }
    if (arg == "--") {
      onlyOperands = true;
      continue;
    }
    std::string_view option = arg;
    std::optional<std::string_view> value;
    // Only long options are split at "=": "--size=644x131" gives "--size" and "644x131", while
    // "-o=x" stays whole and ends as an unknown option.
    if (const std::size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
      option = arg.substr(0, eq);
      value = arg.substr(eq + 1);
    }
    if (option == "--help" || option == "--version" || option == "--colors" ||
        option == "--quiet") {
      if (value) {
        error = "option " + std::string(option) + " takes no value";
        return false;
      }
      // Help and version return at once, so a missing input or a mistake in a later argument does
      // not matter, but an error in an earlier one has already been reported.
      if (option == "--help") {
        options.help = true;
        return true;
      }
      if (option == "--version") {
        options.version = true;
        return true;
      }
      (option == "--quiet" ? options.quiet : options.colors) = true;
      continue;
    }
    if (!TakesValue(option)) {
      error = "unknown option " + Quoted(arg);
      return false;
    }
    if (!value) {
      if (i + 1 >= args.size()) {
        error = "option " + std::string(option) + " needs a value";
        return false;
      }
      // Takes the next argument whatever it looks like. That lets "--video -" mean standard output
      // and "--frames -5" reach the message about negative numbers. The increment keeps the loop
      // from reading the value again as an argument.
      value = args[++i];
    }
    if (option == "-o" || option == "--output") {
      if (value->empty()) {
        error = "option " + std::string(option) + ": the file name is empty";
        return false;
      }
      // A repeated option overwrites the earlier value, unlike a second input file, which is an
      // error.
      options.outputPath = std::string(*value);
      haveOutput = true;
    } else if (option == "--video") {
      if (value->empty()) {
        error = "option --video: the file name is empty";
        return false;
      }
      options.videoPath = std::string(*value);
      haveOutput = true;
    } else if (option == "--size") {
      if (!ParseSize(*value, options, error)) return false;
    } else {
      if (!ParseNumberValue(option, *value, options, error)) return false;
      haveFrames = haveFrames || option == "--frames";
      haveAt = haveAt || option == "--at";
    }
  }
  // Checked after the loop, so the order of the two options makes no difference.
  if (haveFrames && haveAt) {
    error = "options --frames and --at exclude each other";
    return false;
  }
  // Tests the flag and not the path, so an empty input name is accepted here and left for whoever
  // opens the file.
  if (!haveInput) {
    error = "no input file given (see --help)";
    return false;
  }
  if (!haveOutput) {
    error = "option -o FILE.png or --video FILE is required";
    return false;
  }
  return true;
}

// The default size and calibration are written out in this text, so a change to the defaults in
// RenderOptions has to be repeated here.
std::string RenderUsage() {
  return std::string("Usage: ") + std::string(kProgramName) +
         " [OPTION]... INPUT [-o FILE.png] [--video FILE]\n"
         "Draws kalvestrin's bars for a sound file (WAV, FLAC, Ogg and the other formats of\n"
         "libsndfile) as the window shows them after a frame, and writes them as a PNG picture,\n"
         "or every frame up to that one as a video, or both.\n"
         "\n"
         "  -o, --output FILE.png  the picture to write\n"
         "      --video FILE       the frames from frame 1 to the picture's frame as a\n"
         "                         YUV4MPEG2 stream (- for standard output): 200/3 frames\n"
         "                         per second, 4:4:4, colours as full-range BT.601 Y'CbCr\n"
         "                         (marked XCOLORRANGE=FULL), for ffmpeg or mpv to read\n"
         "      --frames N         the picture after frame N; one frame every 15 ms\n"
         "      --at SECONDS       the picture after the last frame at or before SECONDS\n"
         "                         (default: the frame at the end of the input)\n"
         "      --size WxH         the bar area in pixels (default 644x131)\n"
         "      --colors           color mode from the start\n"
         "      --calibration D    the calibration divisor at start, at least 1 (default 1)\n"
         "      --quiet            no progress line on a terminal\n"
         "      --help             show this help and exit\n"
         "      --version          show the version and exit\n"
         "\n"
         "At least one of -o and --video is needed. An existing output is replaced whole once\n"
         "the work is done, keeping its mode; one that is not a regular file, is write-\n"
         "protected, has other hard links or is the input itself is refused. Of a damaged\n"
         "file, what comes before the damage is rendered as if the file ended there.\n"
         "\n"
         "Exit status: 0 when the output was written, 2 on bad input, 1 when writing failed.\n";
}

std::string RenderVersionLine() {
  return std::string(kProgramName) + " " + KALVESTRIN_VERSION + "\n";
}

}  // namespace kalvestrin
