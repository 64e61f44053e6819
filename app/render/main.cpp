// kalvestrin-render: the picture of kalvestrin's bars for a sound file, as a PNG.
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "app/render/png_writer.h"
#include "app/render/render_options.h"
#include "app/render/render_run.h"
#include "app/render/stereo_source.h"

namespace {

constexpr int kExitWritten = 0;
constexpr int kExitWriteFailed = 1;
constexpr int kExitBadInput = 2;

int Fail(int status, const std::string& subject, const std::string& what) {
  std::fprintf(stderr, "kalvestrin-render: %s%s%s\n", subject.c_str(),
               subject.empty() ? "" : ": ", what.c_str());
  return status;
}

int Run(int argc, char** argv) {
  using namespace kalvestrin;
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  RenderOptions options;
  std::string error;
  if (!ParseRenderOptions(args, options, error)) return Fail(kExitBadInput, "", error);
  if (options.help) {
    std::fputs(RenderUsage().c_str(), stdout);
    return kExitWritten;
  }
  if (options.version) {
    std::fputs(RenderVersionLine().c_str(), stdout);
    return kExitWritten;
  }
  if (!CheckPngPath(options.outputPath, error)) {
    return Fail(kExitBadInput, options.outputPath, error);
  }
  const auto source = StereoSource::Open(options.inputPath, error);
  if (!source) return Fail(kExitBadInput, options.inputPath, error);
  PixelSurface surface;
  if (!RenderFrames(*source, options, surface, error)) {
    return Fail(kExitBadInput, options.inputPath, error);
  }
  if (!WriteSurfacePng(surface, options.outputPath, error)) {
    return Fail(kExitWriteFailed, options.outputPath, error);
  }
  return kExitWritten;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    // Allocation is the one thing that can throw: a picture too large for the memory.
    return Fail(kExitWriteFailed, "", std::string("out of memory: ") + e.what());
  }
}
