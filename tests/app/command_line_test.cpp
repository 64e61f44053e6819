/*
 * Feeds argument lists to HandleInformationArguments and checks both its result and the text it
 * writes to a string stream. A recognized argument must give a status and exactly one line, and
 * anything else must give no status and no output.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace kalvestrin {
namespace {

struct ArgumentCase {
  std::vector<const char*> args;
  // Holds the status expected with a printed line, or nullopt when nothing in the list is
  // recognized.
  std::optional<int> status;
  const char* startsWith;  // of the printed line, when one is printed
};
void PrintTo(const ArgumentCase& c, std::ostream* os) {
  *os << c.args.size() << " arguments:";
  for (const char* a : c.args) *os << " '" << (a != nullptr ? a : "(null)") << "'";
}

class CommandLineTest : public testing::TestWithParam<ArgumentCase> {};

TEST_P(CommandLineTest, PrintsOneLineForInformationAndIgnoresTheRest) {
  std::ostringstream out;
  EXPECT_EQ(HandleInformationArguments(GetParam().args, out), GetParam().status);
  const std::string text = out.str();
  if (GetParam().status) {
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(text.rfind(GetParam().startsWith, 0), 0u) << text;
    // One newline in all, and it comes last, so the output is a single finished line.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_EQ(text.back(), '\n');
  } else {
    EXPECT_TRUE(text.empty());
  }
}

// An unknown argument does not end the search, so --version after it still prints. Names must
// match in full, which rules out --help=no, and empty or null entries are passed over.
INSTANTIATE_TEST_SUITE_P(Arguments, CommandLineTest,
                         testing::Values(ArgumentCase{{}, std::nullopt, ""},
                                         ArgumentCase{{"--help"}, 0, "Usage: kalvestrin"},
                                         ArgumentCase{
                                             {"--version"}, 0, "kalvestrin " KALVESTRIN_VERSION},
                                         ArgumentCase{{"--frobnicate", "x"}, std::nullopt, ""},
                                         ArgumentCase{{"--unknown", "--version"}, 0, "kalvestrin "},
                                         ArgumentCase{{"--help=no"}, std::nullopt, ""},
                                         ArgumentCase{{"", nullptr}, std::nullopt, ""}));

}  // namespace
}  // namespace kalvestrin
