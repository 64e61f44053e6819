// The ALSA selector through the real alsa-lib, against a fake card: a control plugin that
// alsa-lib loads for "hw", whose enumerated capture-source control a test configures.
#include <gtest/gtest.h>

#include <alsa/asoundlib.h>

#include <cstdlib>
#include <ostream>
#include <string>

#include "audio/alsa_recording_sources.h"
#include "audio/mix_source.h"
#include "test_dir.h"

namespace kalvestrin {
namespace {

using testing::ReadText;
using testing::TestDir;
using testing::WriteText;

// Points alsa-lib at a configuration in which "hw" is the fake card with `settings`.
class FakeCard {
 public:
  // The "!" replaces any earlier definition of "hw" instead of merging with it, and the CARD
  // argument lets "hw:0" open the fake card. The settings are pasted in as alsa-lib configuration
  // text, so they must be valid in that syntax.
  explicit FakeCard(const std::string& settings) {
    const std::string config = dir_.File("asound.conf");
    WriteText(config, "ctl_type.kalvestrin_fake { lib \"" KALVESTRIN_FAKE_CARD "\" }\n"
                      "ctl.!hw {\n"
                      "  @args [ CARD ]\n"
                      "  @args.CARD { type string default \"0\" }\n"
                      "  type kalvestrin_fake\n"
                      "  log \"" + Log() + "\"\n" + settings + "\n}\n");
    setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
    snd_config_update_free_global();  // the next open reads the new configuration
  }
  // The cached configuration is dropped after the variable is unset, so the next open does not
  // reuse the fake card. The directory member outlives this body, so the file still exists until
  // then.
  ~FakeCard() {
    unsetenv("ALSA_CONFIG_PATH");
    snd_config_update_free_global();
  }

  std::string Log() const { return dir_.File("writes"); }
  std::string Writes() const { return ReadText(Log()); }

 private:
  TestDir dir_;
};

// One card and the expected outcome. In the log text each number is the item index written to one
// channel: "Stereo Mix" at index 2 on two channels gives "write 2 2".
struct CardCase {
  const char* label;
  const char* settings;
  bool found;
  const char* writes;  // what the card saw written
};

// Cases print as their labels.
void PrintTo(const CardCase& c, std::ostream* os) { *os << c.label; }

class AlsaSelector : public ::testing::TestWithParam<CardCase> {};

TEST_P(AlsaSelector, AppliesTheRuleToTheCaptureSourceControl) {
  const CardCase& c = GetParam();
  FakeCard card(c.settings);
  auto sources = AlsaRecordingSources::Open("hw:0");
  ASSERT_NE(nullptr, sources);
  EXPECT_EQ(c.found, SelectFirstMixSource(*sources));
  // An empty expectation also proves that a search without a result leaves the card's selection
  // alone.
  EXPECT_EQ(c.writes, card.Writes());
}

// Among several mixes the lowest index wins, even when another item is current. Matching is
// case-sensitive, and the control may also be called "Input Source". An unreadable name ends the
// search without a choice although a mix is listed, whereas a failed read of the current selection
// does not prevent the write.
INSTANTIATE_TEST_SUITE_P(
    Cases, AlsaSelector,
    ::testing::Values(
        CardCase{"StereoMixOnEveryChannel",
                 R"(items [ "Microphone" "Line In" "Stereo Mix" ] channels 2)", true,
                 "write 2 2\n"},
        CardCase{"FirstMixWins", R"(items [ "Mono Mix" "Stereo Mix" ] channels 1 current 1)",
                 true, "write 0\n"},
        CardCase{"InputSourceName",
                 R"(element "Input Source" items [ "Mic" "Stereo Mix" ] channels 3)", true,
                 "write 1 1 1\n"},
        CardCase{"CapitalsDoNotMatch", R"(items [ "Microphone" "STEREO MIX" ])", false, ""},
        CardCase{"NoCaptureSourceControl", R"(element "Mic Boost" items [ "Stereo Mix" ])",
                 false, ""},
        CardCase{"NoItems", R"(items [ ])", false, ""},
        CardCase{"UnreadableName", R"(items [ "Mic" "Line" "Stereo Mix" ] fail_info_after 2)",
                 false, ""},
        CardCase{"FailedReadStillWrites", R"(items [ "Mic" "Stereo Mix" ] fail_read true)", true,
                 "write 1 1\n"}),
    [](const ::testing::TestParamInfo<CardCase>& info) { return std::string(info.param.label); });

// Three items make 0 to 2 the valid indices, so 3 and -1 probe just past both ends. With item 1
// current, the flags read false, true, false.
TEST(AlsaSelector, ListsTheCardsSourcesAndTheirSelection) {
  FakeCard card(R"(items [ "Microphone" "Line In" "Stereo Mix" ] channels 2 current 1)");
  auto sources = AlsaRecordingSources::Open("hw:0");
  ASSERT_NE(nullptr, sources);
  ASSERT_EQ(3, sources->Count());
  std::string name;
  ASSERT_TRUE(sources->Name(1, name));
  EXPECT_EQ("Line In", name);
  EXPECT_FALSE(sources->Name(3, name));
  EXPECT_FALSE(sources->Name(-1, name));
  std::vector<bool> selected;
  ASSERT_TRUE(sources->ReadSelected(selected));
  EXPECT_EQ((std::vector<bool>{false, true, false}), selected);
  EXPECT_FALSE(sources->SelectOnly(3));
  // The refused SelectOnly(3) and the reads before it must not have written anything to the card.
  EXPECT_EQ("", card.Writes());
}

// The empty file takes the place of alsa-lib's usual configuration, so "hw" is undefined here even
// on a machine with a sound card.
TEST(AlsaSelector, NoCardOpensNothing) {
  TestDir dir;
  const std::string empty = dir.File("empty.conf");
  WriteText(empty, "");
  setenv("ALSA_CONFIG_PATH", empty.c_str(), 1);
  snd_config_update_free_global();
  EXPECT_EQ(nullptr, AlsaRecordingSources::Open("hw:0"));
  EXPECT_EQ(nullptr, OpenFirstCardSources());
  unsetenv("ALSA_CONFIG_PATH");
  snd_config_update_free_global();
}

// The program's entry point, once per process: it keeps its mixer for the process's life.
TEST(SelectMixSource, SelectsTheFirstCardsStereoMix) {
  // The fake card has to be configured before SelectMixSource runs, because that call takes no
  // device name and finds the card through alsa-lib's configuration.
  FakeCard card(R"(items [ "Microphone" "Line In" "Stereo Mix" ] channels 2)");
  EXPECT_TRUE(SelectMixSource());
  EXPECT_EQ("write 2 2\n", card.Writes());
}

}  // namespace
}  // namespace kalvestrin
