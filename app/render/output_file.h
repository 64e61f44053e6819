#pragma once

#include <sys/types.h>

#include <string>

namespace kalvestrin {

// What a file is, to tell two names of one file apart from two files.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool known = false;
};

// Of an open descriptor; not known when fd is not open.
FileIdentity IdentityOf(int fd);

// A file that takes the place of `path` whole, or not at all. It is written in a hidden
// temporary beside path (anonymous where the file system allows, otherwise named .kr.XXXXXX so
// that the name fits whatever path's length), which Commit() moves into place. The destructor
// removes the temporary, and so do SIGINT, SIGTERM, SIGHUP and SIGPIPE (the program then ends
// by that signal as usual); only a named one can outlive a SIGKILL or a crash.
//
// An existing path is replaced only when it is a regular file that can be written, that has no
// other hard link and that is not `input`; the new file keeps its mode and, where the user may
// give it, its owner. A symbolic link is followed: the file it names is replaced.
class OutputFile {
 public:
  // kNamed is what a file system without anonymous files gets.
  enum class Temporary { kAnonymousWherePossible, kNamed };

  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Checks path and creates the temporary. Returns false with error set (not naming the file);
  // refused() then tells a refused destination (bad input) from a failure to create.
  bool Open(const std::string& path, const FileIdentity& input, std::string& error,
            Temporary temporary = Temporary::kAnonymousWherePossible);

  int fd() const { return fd_; }
  bool refused() const { return refused_; }
  // True when both name one place, whatever the spelling of their paths.
  bool SameDestinationAs(const OutputFile& other) const;

  // Flushes the written data to the disk and puts the file in place. The descriptor stays
  // open until destruction. Returns false with error set; the temporary is then removed.
  bool Commit(std::string& error);

 private:
  bool Refuse(const std::string& why, std::string& error);
  bool LinkIntoPlace(std::string& error);
  void Discard();

  int fd_ = -1;
  int folderFd_ = -1;
  int slot_ = -1;  // the signal handlers' record of a named temporary
  std::string name_;  // within the folder
  bool existed_ = false;
  mode_t mode_ = 0;
  uid_t owner_ = 0;
  gid_t group_ = 0;
  bool refused_ = false;
};

// Installs the handlers that remove named temporaries before the program ends by a signal;
// call once, early in main. A signal that the program was started with ignored stays ignored.
void InstallOutputSignalHandlers();

// While set, the handlers first erase the progress line on standard error, so that the
// shell's prompt starts on a clean line.
void SetSignalLineEraser(bool active);

}  // namespace kalvestrin
