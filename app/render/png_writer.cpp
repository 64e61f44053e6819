#include "app/render/png_writer.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace kalvestrin {
namespace {

constexpr mode_t kFileMode = 0666;  // before the umask, as any newly created file

struct PngFailure {
  char message[256] = "";
};

void OnPngError(png_structp png, png_const_charp message) {
  auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
  std::snprintf(failure->message, sizeof failure->message, "%s", message);
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// Only plain data lives across setjmp here: libpng reports errors by longjmp.
bool WriteRows(std::FILE* file, const PixelSurface& surface, png_bytep row, PngFailure& failure) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, OnPngError,
                                            OnPngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(surface.width),
               static_cast<png_uint_32>(surface.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < surface.height; ++y) {
    const Color* pixels = surface.pixels.data() + static_cast<std::size_t>(y) * surface.width;
    for (int x = 0; x < surface.width; ++x) {
      row[3 * x] = static_cast<png_byte>(RedOf(pixels[x]));
      row[3 * x + 1] = static_cast<png_byte>(GreenOf(pixels[x]));
      row[3 * x + 2] = static_cast<png_byte>(BlueOf(pixels[x]));
    }
    png_write_row(png, row);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool CheckPngPath(const std::string& path, std::string& error) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  struct stat target {};
  if (stat(folder.c_str(), &target) != 0 || !S_ISDIR(target.st_mode)) {
    error = "its folder " + folder + " does not exist";
    return false;
  }
  if (slash + 1 == path.size() || (stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode))) {
    error = "is a folder, not a file name";
    return false;
  }
  return true;
}

bool WriteSurfacePng(const PixelSurface& surface, const std::string& path, std::string& error) {
  if (surface.width < 1 || surface.height < 1 ||
      surface.pixels.size() != static_cast<std::size_t>(surface.width) * surface.height) {
    error = "cannot write an empty picture";
    return false;
  }
  if (!CheckPngPath(path, error)) return false;
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string temp = folder + "." + name + ".XXXXXX";
  std::vector<char> tempName(temp.begin(), temp.end());
  tempName.push_back('\0');
  const int fd = mkstemp(tempName.data());
  if (fd < 0) {
    error = std::string("cannot create a file in its folder: ") + std::strerror(errno);
    return false;
  }
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, kFileMode & ~mask);
  std::FILE* file = fdopen(fd, "wb");
  if (!file) {
    error = std::string("cannot write: ") + std::strerror(errno);
    close(fd);
    unlink(tempName.data());
    return false;
  }
  std::vector<png_byte> row(static_cast<std::size_t>(surface.width) * 3);
  PngFailure failure;
  bool ok = WriteRows(file, surface, row.data(), failure);
  if (!ok) error = std::string("cannot write the picture: ") + failure.message;
  if (ok && (std::fflush(file) != 0 || fsync(fileno(file)) != 0)) {
    ok = false;
    error = std::string("cannot write: ") + std::strerror(errno);
  }
  if (std::fclose(file) != 0 && ok) {
    ok = false;
    error = std::string("cannot write: ") + std::strerror(errno);
  }
  if (ok && std::rename(tempName.data(), path.c_str()) != 0) {
    ok = false;
    error = std::string("cannot rename the finished picture into place: ") + std::strerror(errno);
  }
  if (!ok) unlink(tempName.data());
  return ok;
}

}  // namespace kalvestrin
