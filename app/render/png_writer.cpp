/*
 * Encodes a pixel surface as a PNG through libpng, one row at a time. WriteSurfacePng checks the
 * surface, opens a stream on a duplicate of the descriptor and owns the row buffer, while
 * WriteRows makes the libpng calls. A libpng error travels by longjmp back into WriteRows, with
 * its text left in PngFailure.
 */
#include "app/render/png_writer.h"

#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace kalvestrin {
namespace {

struct PngFailure {
  char message[256] = "";
};

// libpng requires that an error handler does not return, so this one saves the message and then
// jumps to the setjmp in WriteRows.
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
  // Reached both when info could not be created and, by longjmp, after any later libpng error. png
  // and info are not changed after setjmp, so they still hold their values for the clean-up.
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

bool WriteSurfacePng(const PixelSurface& surface, int fd, std::string& error) {
  if (surface.width < 1 || surface.height < 1 ||
      surface.pixels.size() != static_cast<std::size_t>(surface.width) * surface.height) {
    error = "cannot write an empty picture";
    return false;
  }
  // fclose closes the descriptor under its stream, so the stream gets a duplicate and the caller's
  // fd stays open.
  const int own = dup(fd);
  std::FILE* file = own < 0 ? nullptr : fdopen(own, "wb");
  if (!file) {
    error = std::string("cannot write: ") + std::strerror(errno);
    if (own >= 0) close(own);
    return false;
  }
  // Allocated here and not in WriteRows, where a longjmp could skip the vector's destructor.
  std::vector<png_byte> row(static_cast<std::size_t>(surface.width) * 3);
  PngFailure failure;
  bool ok = WriteRows(file, surface, row.data(), failure);
  if (!ok) error = std::string("cannot write the picture: ") + failure.message;
  if (ok && std::fflush(file) != 0) {
    ok = false;
    error = std::string("cannot write: ") + std::strerror(errno);
  }
  // The stream is closed in every case, but an earlier error keeps its message.
  if (std::fclose(file) != 0 && ok) {
    ok = false;
    error = std::string("cannot write: ") + std::strerror(errno);
  }
  return ok;
}

}  // namespace kalvestrin
