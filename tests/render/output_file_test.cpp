// What the renderer does to whatever stands where it writes.
#include "app/render/output_file.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <functional>

#include "render_fixture.h"

namespace kalvestrin {
namespace {

using testing::Interleave;
using testing::Outcome;
using testing::ReadPng;
using testing::RunRenderer;
using testing::ScratchFolder;
using testing::Sine;
using testing::Slurp;
using testing::SpawnRenderer;
using testing::WriteSound;

// This is no PNG, so ReadPng gives width 0 for it; a width of 644 after a run proves that the file
// was replaced.
constexpr char kOldContent[] = "an older file\n";
// A name at the limit leaves no room for a suffix: a temporary named after the target plus a few
// characters could not be created.
const std::string kLongName = std::string(251, 'n') + ".png";  // 255 bytes, NAME_MAX
const std::string kLongVideoName = std::string(251, 'v') + ".y4m";

void WriteText(const std::string& path, const std::string& text, mode_t mode) {
  // The unnamed stream is closed at the end of this statement, before the mode is set. Setting the
  // mode afterwards gives it exactly, whatever the umask, and lets a 0444 file be filled first.
  std::ofstream(path) << text;
  chmod(path.c_str(), mode);
}

mode_t ModeOf(const std::string& path) {
  // lstat does not follow a symlink, so a link reports itself and not its target. The 0 for a
  // failed call has no file type, so S_ISCHR, S_ISFIFO and S_ISLNK are all false for it.
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 ? info.st_mode : 0;
}

// One row of the table: prepare sets the scene, the renderer runs with args, then status picks
// which general rules apply and check adds what is special to the case.
struct OutputCase {
  const char* name;
  // Makes what stands at the output; returns false to skip (not permitted here).
  std::function<bool(const ScratchFolder&)> prepare;
  std::vector<std::string> args;  // after the input; "@" puts a name in the folder
  int status;
  const char* message;  // what the one line says, for a refusal
  // Checks the folder afterwards.
  std::function<void(const ScratchFolder&)> check;
};

void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.name; }

class RenderOutputTest : public ::testing::TestWithParam<OutputCase> {};

// A refused output: exit 2, one line naming it, and nothing in the folder changed. A written
// one: exit 0 and no temporary left beside it.
TEST_P(RenderOutputTest, NeverHarmsWhatStandsThere) {
  const OutputCase& c = GetParam();
  ScratchFolder folder;
  const auto tone = Sine(8000, 1000.0, 10000.0);
  ASSERT_TRUE(WriteSound(folder.File("in.wav"), Interleave(tone, tone), 2, 44100,
                         SF_FORMAT_WAV | SF_FORMAT_PCM_16));
  // Taken before prepare adds links to this file, so that a write through any of its names shows
  // up in the comparison after the run.
  const std::string input = Slurp(folder.File("in.wav"));
  if (!c.prepare(folder)) GTEST_SKIP() << "not permitted here";
  // Taken after prepare, so the prepared files count as present and a refused run must leave
  // exactly these names.
  const std::vector<std::string> before = folder.Names();
  std::vector<std::string> args = {folder.File("in.wav")};
  for (const std::string& a : c.args) {
    // "@x.png" becomes the path of x.png in the scratch folder; options and plain values such as
    // "2" or "-" pass unchanged.
    args.push_back(a.starts_with("@") ? folder.File(a.substr(1)) : a);
  }
  const Outcome run = RunRenderer(args);
  ASSERT_EQ(run.status, c.status) << run.err;
  EXPECT_EQ(Slurp(folder.File("in.wav")), input);
  if (c.status == 2) {
    // The first newline must be the last character, which means one line. Empty output would
    // satisfy this too, as both sides are then npos; the search for the message rules that out.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(folder.Names(), before);
  } else {
    EXPECT_EQ(run.err, "");
    for (const std::string& name : folder.Names()) EXPECT_FALSE(name.starts_with(".")) << name;
  }
  c.check(folder);
}

// For cases that need no preparation: the output does not exist yet, or is the input itself.
bool Nothing(const ScratchFolder&) { return true; }
void NoCheck(const ScratchFolder&) {}

// The names in the first column become the suffixes of the test names, so they must be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenderOutputTest,
    ::testing::Values(
        OutputCase{"DeviceNode",
                   [](const ScratchFolder& f) {
                     // On Linux, 1, 3 is the null device. Making a device node takes a privilege
                     // that an ordinary user lacks, and then the case is skipped.
                     return mknod(f.File("x.png").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
                   },
                   {"-o", "@x.png"}, 2, "is a device",
                   [](const ScratchFolder& f) { EXPECT_TRUE(S_ISCHR(ModeOf(f.File("x.png")))); }},
        OutputCase{"LinkToDevNull",
                   [](const ScratchFolder& f) {
                     // Reaches a device without any privilege, and through a link that has to be
                     // followed to see what it is.
                     return symlink("/dev/null", f.File("null.png").c_str()) == 0;
                   },
                   {"-o", "@null.png"}, 2, "is a device",
                   [](const ScratchFolder&) {
                     struct stat info {};
                     // stat follows links and looks at the real device: had the renderer put a
                     // regular file in its place, S_ISCHR would be false.
                     ASSERT_EQ(stat("/dev/null", &info), 0);
                     EXPECT_TRUE(S_ISCHR(info.st_mode));
                   }},
        OutputCase{"Fifo",
                   [](const ScratchFolder& f) { return mkfifo(f.File("p").c_str(), 0600) == 0; },
                   {"--video", "@p"}, 2, "is a FIFO",
                   [](const ScratchFolder& f) { EXPECT_TRUE(S_ISFIFO(ModeOf(f.File("p")))); }},
        OutputCase{"Socket",
                   [](const ScratchFolder& f) {
                     sockaddr_un address{};
                     address.sun_family = AF_UNIX;
                     const std::string path = f.File("s");
                     // sun_path is a short fixed array. Using >= keeps one byte for the
                     // terminating null that strcpy writes, and a scratch folder with too long a
                     // path skips the case.
                     if (path.size() >= sizeof address.sun_path) return false;
                     std::strcpy(address.sun_path, path.c_str());
                     const int s = socket(AF_UNIX, SOCK_STREAM, 0);
                     const bool bound =
                         bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
                     // The node made by bind stays in the folder after the socket is closed, so
                     // the renderer still finds it.
                     close(s);
                     return bound;
                   },
                   {"-o", "@s"}, 2, "is a socket", NoCheck},
        OutputCase{"Folder",
                   [](const ScratchFolder& f) { return mkdir(f.File("d").c_str(), 0700) == 0; },
                   {"-o", "@d"}, 2, "is a folder", NoCheck},
        OutputCase{"TheInput", Nothing, {"-o", "@in.wav"}, 2, "is the input file", NoCheck},
        OutputCase{"TheInputAsVideo", Nothing, {"--video", "@in.wav"}, 2, "is the input file",
                   NoCheck},
        OutputCase{"TheInputThroughASymlink",
                   [](const ScratchFolder& f) {
                     // A relative target is resolved from the folder of the link, so this points
                     // to the input beside it.
                     return symlink("in.wav", f.File("link.png").c_str()) == 0;
                   },
                   {"-o", "@link.png"}, 2, "is the input file", NoCheck},
        OutputCase{"TheInputThroughAHardLink",
                   [](const ScratchFolder& f) {
                     // A hard link is a second name of the same inode. Neither comparing paths nor
                     // resolving symlinks would show that it is the input.
                     return link(f.File("in.wav").c_str(), f.File("hard.png").c_str()) == 0;
                   },
                   {"-o", "@hard.png"}, 2, "is the input file", NoCheck},
        OutputCase{"PictureAndVideoOneFile", Nothing, {"-o", "@o", "--video", "@o"}, 2,
                   "is also the picture's file", NoCheck},
        OutputCase{"WriteProtected",
                   [](const ScratchFolder& f) {
                     // Renaming a new file over this one needs write permission on the folder
                     // only, so the mode 0444 would not stop a replacement by itself.
                     WriteText(f.File("ro.png"), kOldContent, 0444);
                     return true;
                   },
                   {"-o", "@ro.png"}, 2, "is write-protected",
                   [](const ScratchFolder& f) {
                     EXPECT_EQ(Slurp(f.File("ro.png")), kOldContent);
                     // 07777 drops the file type bits and keeps the permissions together with the
                     // set-id and sticky bits.
                     EXPECT_EQ(ModeOf(f.File("ro.png")) & 07777, 0444u);
                   }},
        OutputCase{"AnotherFilesHardLink",
                   [](const ScratchFolder& f) {
                     // With two names for one file, writing in place would change a.png as well,
                     // and a rename would part b.png from it.
                     WriteText(f.File("a.png"), kOldContent, 0644);
                     return link(f.File("a.png").c_str(), f.File("b.png").c_str()) == 0;
                   },
                   {"-o", "@b.png"}, 2, "has other hard links",
                   [](const ScratchFolder& f) { EXPECT_EQ(Slurp(f.File("a.png")), kOldContent); }},
        OutputCase{"PrivateFileKeepsItsMode",
                   [](const ScratchFolder& f) {
                     WriteText(f.File("mine.png"), kOldContent, 0600);
                     return true;
                   },
                   {"-o", "@mine.png"}, 0, "",
                   [](const ScratchFolder& f) {
                     // A replacement is a new file, so the old mode must be carried over or a
                     // private file could become readable by others.
                     EXPECT_EQ(ModeOf(f.File("mine.png")) & 07777, 0600u);
                     EXPECT_EQ(ReadPng(f.File("mine.png")).width, 644);
                   }},
        OutputCase{"SymlinkToAnotherFileIsFollowed",
                   [](const ScratchFolder& f) {
                     // The link must stay a link, and the picture must land in the file it points
                     // to with that file's mode of 0640.
                     WriteText(f.File("real.png"), kOldContent, 0640);
                     return symlink("real.png", f.File("latest.png").c_str()) == 0;
                   },
                   {"-o", "@latest.png"}, 0, "",
                   [](const ScratchFolder& f) {
                     EXPECT_TRUE(S_ISLNK(ModeOf(f.File("latest.png"))));
                     EXPECT_EQ(ModeOf(f.File("real.png")) & 07777, 0640u);
                     EXPECT_EQ(ReadPng(f.File("real.png")).width, 644);
                   }},
        OutputCase{"NameOf255Bytes", Nothing, {"-o", "@" + kLongName, "--video", "@" + kLongVideoName},
                   0, "",
                   [](const ScratchFolder& f) {
                     EXPECT_EQ(ReadPng(f.File(kLongName)).width, 644);
                     EXPECT_TRUE(Slurp(f.File(kLongVideoName)).starts_with("YUV4MPEG2 "));
                   }},
        OutputCase{"LongNameReplaced",
                   [](const ScratchFolder& f) {
                     // The same longest name, this time with an older file to replace.
                     WriteText(f.File(kLongName), kOldContent, 0644);
                     return true;
                   },
                   {"-o", "@" + kLongName}, 0, "",
                   [](const ScratchFolder& f) {
                     EXPECT_EQ(ReadPng(f.File(kLongName)).width, 644);
                   }},
        OutputCase{"VideoToStandardOutputMakesNoFile", Nothing, {"--video", "-", "--frames", "2"},
                   0, "",
                   [](const ScratchFolder& f) {
                     EXPECT_EQ(f.Names(), (std::vector<std::string>{"in.wav"}));
                     // The child shares this process's working folder, so a file literally named
                     // "-" would appear here.
                     EXPECT_FALSE(std::filesystem::exists("-"));
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

// Binary frames on a terminal help nobody: the stream goes into a pipe or a file.
TEST(RenderTerminalTest, VideoOntoATerminalIsRefused) {
  ScratchFolder folder;
  const auto tone = Sine(8000, 1000.0, 10000.0);
  ASSERT_TRUE(WriteSound(folder.File("in.wav"), Interleave(tone, tone), 2, 44100,
                         SF_FORMAT_WAV | SF_FORMAT_PCM_16));
  // O_NOCTTY keeps the new terminal from becoming the controlling one of the test. O_CLOEXEC keeps
  // the child from inheriting this descriptor.
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  // The other side of the pair can be opened only after both grantpt and unlockpt.
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(terminal, 0);
  const pid_t pid = SpawnRenderer({folder.File("in.wav"), "--video", "-"}, terminal, terminal);
  // Once the child has exited too, nobody holds this side open, so the read from the master gives
  // the buffered text or fails, but does not wait.
  close(terminal);
  ASSERT_GT(pid, 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  std::string shown(4096, '\0');
  const ssize_t got = read(master, shown.data(), shown.size());
  close(master);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
  // A failed read leaves an empty string, and the search for the message then fails the test.
  shown.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  EXPECT_NE(shown.find("standard output is a terminal"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("YUV4MPEG2"), std::string::npos);
}

struct SignalCase {
  const char* name;
  int signal;
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class RenderSignalTest : public ::testing::TestWithParam<SignalCase> {};

// Part-way through a large render, the signal ends the program as that signal does, and
// nothing is left in the folder but the input.
TEST_P(RenderSignalTest, EndsByTheSignalAndLeavesNoFile) {
  ScratchFolder folder;
  const auto tone = Sine(44100, 1000.0, 10000.0);
  ASSERT_TRUE(WriteSound(folder.File("in.wav"), Interleave(tone, tone), 2, 44100,
                         SF_FORMAT_WAV | SF_FORMAT_PCM_16));
  int pipeFds[2];
  ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
  // The run cannot finish before the signal: a million frames go into a pipe that blocks the
  // writer whenever it is full.
  const pid_t pid = SpawnRenderer({folder.File("in.wav"), "--frames", "1000000", "--size",
                                   "1920x1080", "-o", folder.File("big.png"), "--video", "-"},
                                  pipeFds[1], -1);
  // With the parent's copy closed, a renderer that dies early gives end of file; otherwise the
  // loop would wait for ever.
  close(pipeFds[1]);
  ASSERT_GT(pid, 0);
  // A few frames through the pipe show that the run is under way.
  std::vector<char> buffer(1 << 20);
  std::size_t received = 0;
  // 4 MiB is far more than a pipe usually holds, so the renderer must have been writing while the
  // loop read.
  while (received < 4 * buffer.size()) {
    const ssize_t got = read(pipeFds[0], buffer.data(), buffer.size());
    if (got <= 0) break;
    received += static_cast<std::size_t>(got);
  }
  EXPECT_GE(received, 4 * buffer.size());
  kill(pid, GetParam().signal);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  close(pipeFds[0]);  // only now, or a write into the closed pipe could end it first
  // A program that cleans up and then exits with a status of its own fails here; it must be ended
  // by the signal itself.
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), GetParam().signal);
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"in.wav"}));
}

INSTANTIATE_TEST_SUITE_P(Signals, RenderSignalTest,
                         ::testing::Values(SignalCase{"Interrupt", SIGINT},
                                           SignalCase{"Terminate", SIGTERM}),
                         [](const auto& info) { return std::string(info.param.name); });

// Where the file system has no anonymous files, the temporary has a short name of its own.
class NamedTemporaryTest : public ::testing::Test {
 protected:
  // Picks out the temporaries by their prefix, so the target beside them does not count.
  std::vector<std::string> Temporaries() const {
    std::vector<std::string> found;
    for (const std::string& name : folder_.Names()) {
      if (name.starts_with(".kr.")) found.push_back(name);
    }
    return found;
  }
  // Each test gets a fixture object of its own and with it an empty folder.
  ScratchFolder folder_;
};

// Goes through both ends of a temporary: committed, it takes the place of the target; destroyed
// without Commit, it vanishes and the target stays. The inner blocks make the destructors run
// before the checks that follow them.
TEST_F(NamedTemporaryTest, IsShortReplacesWholeAndGoesAway) {
  const std::string target = folder_.File(kLongName);
  WriteText(target, kOldContent, 0600);
  {
    OutputFile output;
    std::string error;
    ASSERT_TRUE(output.Open(target, {}, error, OutputFile::Temporary::kNamed)) << error;
    ASSERT_EQ(Temporaries().size(), 1u);
    // Ten characters are ".kr." and six more, whatever the length of the target's name.
    EXPECT_EQ(Temporaries()[0].size(), 10u);
    ASSERT_EQ(write(output.fd(), "new", 3), 3);
    // Until Commit the target keeps its old content, so a reader does not see a half-written file.
    EXPECT_EQ(Slurp(target), kOldContent);
    ASSERT_TRUE(output.Commit(error)) << error;
  }
  EXPECT_EQ(Slurp(target), "new");
  EXPECT_EQ(ModeOf(target) & 07777, 0600u);
  EXPECT_TRUE(Temporaries().empty());
  {
    OutputFile abandoned;
    std::string error;
    ASSERT_TRUE(abandoned.Open(target, {}, error, OutputFile::Temporary::kNamed)) << error;
    ASSERT_EQ(write(abandoned.fd(), "lost", 4), 4);
  }
  EXPECT_EQ(Slurp(target), "new");
  EXPECT_TRUE(Temporaries().empty());
}

TEST_F(NamedTemporaryTest, ASignalRemovesItBeforeTheProgramEnds) {
  // This style starts the test program afresh for the child instead of only forking it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string target = folder_.File("o.png");
  // The two codes tell failures apart: 3 means that Open failed, 4 that the signal did not end the
  // process. _Exit runs no destructors, so neither way out cleans up through OutputFile.
  EXPECT_EXIT(
      {
        InstallOutputSignalHandlers();
        OutputFile output;
        std::string error;
        if (!output.Open(target, {}, error, OutputFile::Temporary::kNamed)) std::_Exit(3);
        std::raise(SIGTERM);
        std::_Exit(4);
      },
      ::testing::KilledBySignal(SIGTERM), "");
  EXPECT_TRUE(folder_.Names().empty());
}

}  // namespace
}  // namespace kalvestrin
