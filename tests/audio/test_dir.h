/*
 * Gives a test its own uniquely named folder for as long as a TestDir lives, plus helpers that
 * write and read whole text files by path.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace kalvestrin::testing {

// A private temporary folder, removed with everything in it at the end.
class TestDir {
 public:
  TestDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kalvestrin-audio-XXXXXX");
    // mkdtemp fills in the X's in place, so pattern then holds the final name; on failure path_
    // stays empty.
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TestDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TestDir(const TestDir&) = delete;
  TestDir& operator=(const TestDir&) = delete;

  bool ok() const { return !path_.empty(); }
  const std::filesystem::path& path() const { return path_; }
  // Check ok() first: with an empty path_ this yields a bare name relative to the working
  // directory.
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

inline void WriteText(const std::string& file, const std::string& text) {
  std::ofstream(file) << text;
}

inline std::string ReadText(const std::string& file) {
  std::ifstream in(file);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace kalvestrin::testing
