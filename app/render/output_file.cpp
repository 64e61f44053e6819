/*
 * Writes a file that reaches its destination complete or not at all. Open checks the destination,
 * remembers the mode and owner of a file already there and creates a temporary in the same folder.
 * The caller writes to its descriptor, and Commit sets the mode and moves the file into place.
 * Named temporaries are also recorded in gSlots, a table shared by all OutputFile objects and the
 * signal handler, which unlinks the names it finds there through the folder descriptor.
 */
#include "app/render/output_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace kalvestrin {
namespace {

constexpr mode_t kNewFileMode = 0666;  // before the umask, as any newly created file
constexpr mode_t kPermissionBits = 0777;
constexpr mode_t kAnyWriteBit = 0222;
constexpr char kTempPrefix[] = ".kr.";
constexpr int kTempRandomChars = 6;
constexpr int kTempNameSize = sizeof kTempPrefix + kTempRandomChars;  // with its NUL
constexpr int kCreateAttempts = 100;
constexpr int kHandledSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
constexpr char kLineEraser[] = "\r\033[K";

// What the signal handlers may touch: plain data, written before `active` is set.
struct TempSlot {
  volatile std::sig_atomic_t active = 0;
  int folderFd = -1;
  char name[kTempNameSize] = "";
};
TempSlot gSlots[4];
volatile std::sig_atomic_t gEraseLine = 0;

// Only async-signal-safe calls may be made here, so it uses neither stdio nor the heap, just the
// plain data in gSlots.
void OnFatalSignal(int signal) {
  if (gEraseLine) {
    [[maybe_unused]] const ssize_t ignored = write(STDERR_FILENO, kLineEraser, sizeof kLineEraser - 1);
  }
  for (TempSlot& slot : gSlots) {
    if (slot.active) unlinkat(slot.folderFd, slot.name, 0);
  }
  // The default action must be back before the signal is raised, or this handler would run again
  // instead of the process ending.
  std::signal(signal, SIG_DFL);
  std::raise(signal);  // delivered with the default action once this handler returns
}

int ClaimSlot(int folderFd, const char* name) {
  for (int i = 0; i < static_cast<int>(std::size(gSlots)); ++i) {
    if (gSlots[i].active) continue;
    gSlots[i].folderFd = folderFd;
    std::snprintf(gSlots[i].name, sizeof gSlots[i].name, "%s", name);
    // Set last, so that a signal arriving halfway through finds the slot inactive and skips a
    // half-written name.
    gSlots[i].active = 1;
    return i;
  }
  return -1;
}

void ReleaseSlot(int& slot) {
  if (slot >= 0) gSlots[slot].active = 0;
  slot = -1;
}

// A fresh name of the form .kr.XXXXXX.
void RandomTempName(char (&name)[kTempNameSize]) {
  constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char bytes[kTempRandomChars] = {};
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    static unsigned counter = 0;
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(getpid() + ++counter * 131);
  }
  std::memcpy(name, kTempPrefix, sizeof kTempPrefix - 1);
  for (int i = 0; i < kTempRandomChars; ++i) {
    // The modulo maps each byte to one of the 62 characters: 200 % 62 = 14 picks 'o'.
    name[sizeof kTempPrefix - 1 + i] = kAlphabet[bytes[i] % (sizeof kAlphabet - 1)];
  }
  name[kTempNameSize - 1] = '\0';
}

// Tries fresh temporary names until make(name) succeeds, and returns the slot that records the
// name, or -1 with errno set. The name is recorded before it exists, so that a signal finds it.
template <typename Make>
int NamedTemporary(int folderFd, Make make) {
  char name[kTempNameSize];
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    RandomTempName(name);
    int slot = ClaimSlot(folderFd, name);
    if (slot < 0) {
      errno = EMFILE;
      return -1;
    }
    if (make(gSlots[slot].name)) return slot;
    const int failure = errno;
    ReleaseSlot(slot);
    errno = failure;
    // Only a name already taken is worth another try. When all attempts are used up, errno is
    // still EEXIST for the caller.
    if (failure != EEXIST) return -1;
  }
  return -1;
}

std::string Errno(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

mode_t CurrentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

}  // namespace

FileIdentity IdentityOf(int fd) {
  struct stat info {};
  if (fd < 0 || fstat(fd, &info) != 0) return {};
  return {info.st_dev, info.st_ino, true};
}

// Discard goes first because it unlinks through folderFd_. An anonymous temporary that was never
// linked vanishes when fd_ is closed.
OutputFile::~OutputFile() {
  Discard();
  if (fd_ >= 0) close(fd_);
  if (folderFd_ >= 0) close(folderFd_);
}

void OutputFile::Discard() {
  if (slot_ >= 0) unlinkat(folderFd_, gSlots[slot_].name, 0);
  ReleaseSlot(slot_);
}

bool OutputFile::Refuse(const std::string& why, std::string& error) {
  refused_ = true;
  error = why;
  return false;
}

bool OutputFile::Open(const std::string& path, const FileIdentity& input, std::string& error,
                      Temporary temporary) {
  if (path.empty() || path.back() == '/') return Refuse("is a folder, not a file name", error);
  std::string destination = path;
  struct stat info {};
  existed_ = lstat(path.c_str(), &info) == 0;
  if (!existed_ && errno != ENOENT) return Refuse(Errno("cannot look at it"), error);
  if (existed_ && S_ISLNK(info.st_mode)) {
    const std::unique_ptr<char, decltype(&std::free)> target(realpath(path.c_str(), nullptr),
                                                             &std::free);
    // info now describes the target instead of the link, so the checks below and the saved mode
    // and owner apply to the file that will be replaced.
    if (!target || stat(target.get(), &info) != 0) {
      return Refuse("is a symbolic link to nothing; refusing to write through it", error);
    }
    destination = target.get();
  }
  if (existed_) {
    if (S_ISDIR(info.st_mode)) return Refuse("is a folder, not a file name", error);
    if (!S_ISREG(info.st_mode)) {
      const char* kind = S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode) ? "a device"
                         : S_ISFIFO(info.st_mode)                       ? "a FIFO"
                         : S_ISSOCK(info.st_mode)                       ? "a socket"
                                                                        : "not a regular file";
      return Refuse(std::string("is ") + kind + ", not a regular file; refusing to replace it",
                    error);
    }
    if (input.known && info.st_dev == input.device && info.st_ino == input.inode) {
      return Refuse("is the input file itself; refusing to replace it", error);
    }
    // The mode bits are tested too, because the access check lets root write to a 0444 file: 0444
    // & 0222 is 0, which refuses it for root as well.
    if ((info.st_mode & kAnyWriteBit) == 0 ||
        faccessat(AT_FDCWD, destination.c_str(), W_OK, AT_EACCESS) != 0) {
      return Refuse("is write-protected; refusing to replace it", error);
    }
    if (info.st_nlink > 1) {
      return Refuse("has other hard links, which would keep the old file; refusing to replace it",
                    error);
    }
    mode_ = info.st_mode & kPermissionBits;
    owner_ = info.st_uid;
    group_ = info.st_gid;
  }

  const std::size_t slash = destination.rfind('/');
  // The slash stays in folder so that a file in the root directory gives "/" and not an empty
  // path. "out/a.png" splits into "out/" and "a.png"; a bare "a.png" gets ".".
  const std::string folder =
      slash == std::string::npos ? std::string(".") : destination.substr(0, slash + 1);
  name_ = slash == std::string::npos ? destination : destination.substr(slash + 1);
  folderFd_ = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folderFd_ < 0) {
    if (errno == ENOENT || errno == ENOTDIR) {
      return Refuse("its folder " + folder + " does not exist", error);
    }
    return Refuse(Errno(("cannot reach its folder " + folder).c_str()), error);
  }

  // A umask of 022 gives 0666 & ~022 = 0644. It is applied here because the fchmod in Commit
  // ignores the umask.
  if (!existed_) mode_ = kNewFileMode & ~CurrentUmask();
  if (temporary == Temporary::kAnonymousWherePossible) {
    fd_ = openat(folderFd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, kNewFileMode);
    if (fd_ >= 0) return true;
    // These errors are how a kernel or file system without O_TMPFILE answers, so a named temporary
    // is tried next. Other errors end the attempt.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
      error = Errno("cannot create a file in its folder");
      return false;
    }
  }
  slot_ = NamedTemporary(folderFd_, [&](const char* name) {
    // O_EXCL makes a taken name fail with EEXIST, which NamedTemporary answers with a new one.
    // Mode 0600 keeps others out of the unfinished file until Commit sets mode_.
    fd_ = openat(folderFd_, name, O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    return fd_ >= 0;
  });
  if (slot_ < 0) {
    error = Errno("cannot create a file in its folder");
    return false;
  }
  return true;
}

// Compares folders by device and inode and the last component by text, so neither file has to
// exist yet. Without an open folder on both sides the answer is false.
bool OutputFile::SameDestinationAs(const OutputFile& other) const {
  const FileIdentity a = IdentityOf(folderFd_);
  const FileIdentity b = IdentityOf(other.folderFd_);
  return a.known && b.known && a.device == b.device && a.inode == b.inode && name_ == other.name_;
}

// An anonymous temporary gets a name: the destination's when nothing is there, otherwise a
// fresh temporary name that then replaces the destination.
bool OutputFile::LinkIntoPlace(std::string& error) {
  char proc[64];
  std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd_);
  const auto link = [&](const char* name) {
    // AT_SYMLINK_FOLLOW leads through the /proc entry to the open file; without it linkat would
    // try to link the entry itself.
    if (linkat(AT_FDCWD, proc, folderFd_, name, AT_SYMLINK_FOLLOW) == 0) return true;
    // Without /proc, the privileged way.
    return errno == ENOENT && linkat(fd_, "", folderFd_, name, AT_EMPTY_PATH) == 0;
  };
  if (!existed_) {
    // linkat never overwrites. EEXIST means that something took the name after Open looked, and
    // the code below then replaces it.
    if (link(name_.c_str())) return true;
    if (errno != EEXIST) {
      error = Errno("cannot put the finished file in place");
      return false;
    }
  }
  slot_ = NamedTemporary(folderFd_, link);
  if (slot_ < 0) {
    error = Errno("cannot put the finished file in place");
    return false;
  }
  // The rename swaps the old file for the new one in a single step. If it fails, slot_ stays set
  // so that the Discard in Commit removes the temporary name.
  if (renameat(folderFd_, gSlots[slot_].name, folderFd_, name_.c_str()) != 0) {
    error = Errno("cannot put the finished file in place");
    return false;
  }
  ReleaseSlot(slot_);
  return true;
}

bool OutputFile::Commit(std::string& error) {
  if (fd_ < 0) {
    error = "no file to put in place";
    return false;
  }
  bool ok = true;
  if (existed_) {
    // Only root may give a file to another owner; a failure leaves it the user's, as cp does.
    [[maybe_unused]] const int ignored = fchown(fd_, owner_, group_);
  }
  // The data is synced before the file gets its final name, so that a crash cannot leave that name
  // on unwritten contents.
  if (fchmod(fd_, mode_) != 0 || fsync(fd_) != 0) {
    error = Errno("cannot write");
    ok = false;
  }
  if (ok && slot_ >= 0) {
    if (renameat(folderFd_, gSlots[slot_].name, folderFd_, name_.c_str()) != 0) {
      error = Errno("cannot put the finished file in place");
      ok = false;
    } else {
      ReleaseSlot(slot_);
    }
  } else if (ok) {
    ok = LinkIntoPlace(error);
  }
  if (!ok) Discard();
  return ok;
}

void InstallOutputSignalHandlers() {
  for (int signal : kHandledSignals) {
    struct sigaction current {};
    if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = OnFatalSignal;
    sigemptyset(&action.sa_mask);
    // Blocks all the handled signals while the handler runs, so that a second one cannot interrupt
    // the clean-up.
    for (int other : kHandledSignals) sigaddset(&action.sa_mask, other);
    sigaction(signal, &action, nullptr);
  }
}

void SetSignalLineEraser(bool active) { gEraseLine = active ? 1 : 0; }

}  // namespace kalvestrin
