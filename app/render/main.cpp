// kalvestrin-render: kalvestrin's bars for a sound file, as a PNG picture and as a video.
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/render/output_file.h"
#include "app/render/png_writer.h"
#include "app/render/progress_line.h"
#include "app/render/render_options.h"
#include "app/render/render_run.h"
#include "app/render/stereo_source.h"
#include "app/render/video_stream.h"

namespace {

using namespace kalvestrin;

// Status 2 is for arguments, inputs and destinations that are turned down, 1 for output that
// cannot be opened or written and for an exception that reaches main.
constexpr int kExitWritten = 0;
constexpr int kExitWriteFailed = 1;
constexpr int kExitBadInput = 2;
constexpr std::string_view kStandardOutput = "-";

// Messages go to standard error, since standard output may carry the video.
void Say(const std::string& subject, const std::string& what) {
  std::fprintf(stderr, "kalvestrin-render: %s%s%s\n", subject.c_str(),
               subject.empty() ? "" : ": ", what.c_str());
}

int Fail(int status, const std::string& subject, const std::string& what) {
  Say(subject, what);
  return status;
}

// Each frame to the video, when there is one, and to the progress line.
class RunSink : public FrameSink {
 public:
  RunSink(VideoStream* video, ProgressLine& progress) : video_(video), progress_(progress) {}
  // The surface stands for count equal frames. With a video, 150 repeats go out as 64, 64 and 22;
  // without one there is nothing to write and a single step counts them all.
  bool Frames(PixelSurface& surface, std::uint64_t count, std::string& error) override {
    for (std::uint64_t left = count; left > 0;) {
      // A long repeat still moves the progress line.
      const std::uint64_t step = video_ ? std::min<std::uint64_t>(left, kRepeatStep) : left;
      if (video_ && !video_->Write(surface, step, error)) return false;
      done_ += step;
      left -= step;
      progress_.Update(done_);
    }
    return true;
  }

 private:
  static constexpr std::uint64_t kRepeatStep = 64;
  VideoStream* video_;
  ProgressLine& progress_;
  std::uint64_t done_ = 0;
};

int Run(int argc, char** argv) {
  // Taken first, so that the time given to the progress line includes opening the source and the
  // outputs.
  const auto start = ProgressLine::Clock::now();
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
  InstallOutputSignalHandlers();
  const auto source = StereoSource::Open(options.inputPath, error);
  if (!source) return Fail(kExitBadInput, options.inputPath, error);

  const bool wantPicture = !options.outputPath.empty();
  const bool wantVideo = !options.videoPath.empty();
  const bool videoToStdout = options.videoPath == kStandardOutput;
  OutputFile picture;
  if (wantPicture && !picture.Open(options.outputPath, source->identity(), error)) {
    return Fail(picture.refused() ? kExitBadInput : kExitWriteFailed, options.outputPath, error);
  }
  OutputFile videoFile;
  if (wantVideo && !videoToStdout) {
    if (!videoFile.Open(options.videoPath, source->identity(), error)) {
      return Fail(videoFile.refused() ? kExitBadInput : kExitWriteFailed, options.videoPath,
                  error);
    }
    if (wantPicture && videoFile.SameDestinationAs(picture)) {
      return Fail(kExitBadInput, options.videoPath, "is also the picture's file (-o)");
    }
  }
  if (videoToStdout) {
    if (isatty(STDOUT_FILENO)) {
      return Fail(kExitBadInput, "--video -",
                  "standard output is a terminal; pipe the video into a program or name a file");
    }
    // An inode number is unique just within its device, so both must match; where either identity
    // is unknown the run goes on.
    const FileIdentity out = IdentityOf(STDOUT_FILENO);
    const FileIdentity in = source->identity();
    if (out.known && in.known && out.device == in.device && out.inode == in.inode) {
      return Fail(kExitBadInput, "--video -", "standard output is the input file itself");
    }
  }

  // Declared before the sink, which keeps a pointer to it, and left empty when no video is wanted.
  std::optional<VideoStream> video;
  if (wantVideo) {
    video.emplace();
    const int fd = videoToStdout ? STDOUT_FILENO : videoFile.fd();
    if (!video->Begin(fd, options.width, options.height, error)) {
      return Fail(kExitWriteFailed, options.videoPath, error);
    }
  }
  // The line needs a terminal and no quiet option, so error output sent to a log is not mixed with
  // it.
  ProgressLine progress(STDERR_FILENO, !options.quiet && isatty(STDERR_FILENO),
                        ExpectedLastFrame(*source, options), start);
  RunSink sink(video ? &*video : nullptr, progress);
  PixelSurface surface;
  // The surface is used again after the frames: the picture is made from what they left in it.
  switch (RenderFrames(*source, options, surface, &sink, error)) {
    case RenderResult::kDone:
      break;
    case RenderResult::kInputFailed:
      // Cleared first, so that the message does not land on the progress line.
      progress.Clear();
      return Fail(kExitBadInput, options.inputPath, error);
    case RenderResult::kSinkFailed:
      progress.Clear();
      return Fail(kExitWriteFailed, options.videoPath, error);
  }
  // Finish comes before Commit, and a failed Finish skips it, so a video file is committed only
  // once its stream is complete. Standard output has no file to commit.
  if (video && (!video->Finish(error) || (!videoToStdout && !videoFile.Commit(error)))) {
    progress.Clear();
    return Fail(kExitWriteFailed, options.videoPath, error);
  }
  // Comes after the video's commit, so status 1 from here does not mean that the video failed.
  if (wantPicture && (!WriteSurfacePng(surface, picture.fd(), error) || !picture.Commit(error))) {
    progress.Clear();
    return Fail(kExitWriteFailed, options.outputPath, error);
  }
  progress.Clear();
  // A negative position means no damage. Damage costs a warning and leaves the exit status at 0.
  // The position counts frames of the file, so it is divided by the file's own rate: frame 96000
  // at 48000 Hz is 2.000 s.
  if (source->damagedAtFrame() >= 0) {
    char where[96];
    std::snprintf(where, sizeof where, "%.3f s (frame %" PRId64 ")",
                  static_cast<double>(source->damagedAtFrame()) / source->fileSampleRate(),
                  source->damagedAtFrame());
    Say(options.inputPath, std::string("damaged from ") + where + " on (" + source->damage() +
                               "); rendered what comes before, as if the file ended there");
  }
  return kExitWritten;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    // Run leaves by returns and not by exit(), so its output files and video are destroyed on each
    // way out, an exception caught here included.
    return Run(argc, argv);
  } catch (const std::exception& e) {
    // Allocation is the one thing that can throw: a picture too large for the memory.
    return Fail(kExitWriteFailed, "", std::string("out of memory: ") + e.what());
  }
}
