// The rule that picks the mix source, over a selector whose answers a test sets.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "audio/recording_sources.h"

namespace kalvestrin {
namespace {

// The test sets the answers before the call, and afterwards reads selectCalls and reads to see
// what the rule did with the selector.
class ScriptedSources final : public RecordingSources {
 public:
  std::vector<std::string> names;
  // A count of its own lets the selector disagree with its names: 2 with a single name makes
  // Name(1) fail.
  int count = -1;           // -1: the number of names
  int unreadableName = -1;  // the index whose name cannot be read
  bool readFails = false;
  std::vector<int> selectCalls;
  int reads = 0;

  // Zero is a count set on purpose, not a request for the number of names.
  int Count() override { return count >= 0 ? count : static_cast<int>(names.size()); }
  bool Name(int index, std::string& name) override {
    if (index == unreadableName || index < 0 || index >= static_cast<int>(names.size())) {
      return false;
    }
    name = names[static_cast<std::size_t>(index)];
    return true;
  }
  bool ReadSelected(std::vector<bool>& selected) override {
    // Counted before the failure is decided, so a failed read counts as well.
    ++reads;
    if (readFails) return false;
    selected.assign(names.size(), true);  // whatever is read must not reach the write
    return true;
  }
  bool SelectOnly(int index) override {
    // Every call is kept in order, so a second selection or a wrong index shows up in the
    // comparison.
    selectCalls.push_back(index);
    return true;
  }
};

// The members after `selected` have defaults, so most cases give only three values. The others are
// filled by position: count, unreadableName, readFails.
struct RuleCase {
  const char* label;
  std::vector<std::string> names;
  std::optional<int> selected;  // nullopt: returns false and writes nothing
  int count = -1;
  int unreadableName = -1;
  bool readFails = false;
};

// Cases print as their labels.
void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.label; }

class MixSourceRule : public ::testing::TestWithParam<RuleCase> {};

TEST_P(MixSourceRule, SelectsTheFirstSourceContainingIx) {
  const RuleCase& c = GetParam();
  ScriptedSources sources;
  sources.names = c.names;
  sources.count = c.count;
  sources.unreadableName = c.unreadableName;
  sources.readFails = c.readFails;

  const bool found = SelectFirstMixSource(sources);

  EXPECT_EQ(c.selected.has_value(), found);
  if (c.selected) {
    // Comparing whole vectors demands exactly one call with exactly this index.
    EXPECT_EQ(std::vector<int>{*c.selected}, sources.selectCalls);
  } else {
    EXPECT_TRUE(sources.selectCalls.empty());
    // When nothing is to be selected, the rule must give up before it even reads the current
    // selection.
    EXPECT_EQ(0, sources.reads);
  }
}

// The match is on "ix" in lower case anywhere in a name, so "Remix" is chosen and "STEREO MIX" is
// not. One unreadable name rules out the whole selector, even when it comes after a match: with
// "Stereo Mix" at 0 and index 1 unreadable, nothing is selected. A count of one more than
// kMaxRecordingSources is refused although name 0 would match. A failed read, by contrast, does
// not stop the selection of index 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, MixSourceRule,
    ::testing::Values(
        RuleCase{"StereoMixAfterTwoOthers", {"Microphone", "Line In", "Stereo Mix"}, 2},
        RuleCase{"FirstOfTwoMixesWins", {"Mono Mix", "Stereo Mix"}, 0},
        RuleCase{"CapitalsDoNotMatch", {"Microphone", "STEREO MIX"}, std::nullopt},
        RuleCase{"NoMatch", {"Microphone", "Line In", "CD"}, std::nullopt},
        RuleCase{"InsideAWord", {"Mic", "Remix"}, 1},
        RuleCase{"NoSelector", {}, std::nullopt},
        RuleCase{"SelectorWithoutItems", {"Stereo Mix"}, std::nullopt, 0},
        RuleCase{"AbsurdCount", {"Stereo Mix"}, std::nullopt, kMaxRecordingSources + 1},
        RuleCase{"UnreadableNameBeforeTheMix", {"Mic", "Line", "Stereo Mix"}, std::nullopt, -1, 1},
        RuleCase{"UnreadableNameAfterTheMix", {"Stereo Mix", "Line"}, std::nullopt, -1, 1},
        RuleCase{"CountBeyondTheNames", {"Stereo Mix"}, std::nullopt, 2},
        RuleCase{"FailedReadStillWrites", {"Microphone", "Wave Mix"}, 1, -1, -1, true}),
    [](const ::testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace kalvestrin
