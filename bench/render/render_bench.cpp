// The renderer's frame loop over a generated 10-second file: the frames alone, and the frames
// as a video stream written to /dev/null.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

#include "app/render/render_run.h"
#include "app/render/stereo_source.h"
#include "app/render/video_stream.h"

namespace kalvestrin {
namespace {

constexpr int kSeconds = 10;
constexpr double kFrameSeconds = 0.015;  // one frame of the live schedule

// Tones that swell and fade on both channels, so that bars rise and fall; removed at exit.
struct SoundFile {
  // mkdtemp overwrites the six X's in place, so this must be a writable string that ends in them.
  std::string folder = "/tmp/kalvestrin-render-bench-XXXXXX";
  std::string path;
  SoundFile() {
    if (!mkdtemp(folder.data())) std::abort();
    path = folder + "/music.wav";
    // Samples are interleaved, left then right, so frame n sits at 2n and 2n + 1.
    std::vector<short> frames(2 * kSeconds * kRenderSampleRate);
    for (std::size_t n = 0; n < frames.size() / 2; ++n) {
      const double t = static_cast<double>(n) / kRenderSampleRate;
      // Runs between 0 and 1, 1.3 times a second. The left tone scales with it and the right with
      // its complement: at swell 1 the left peaks at 12000 and the right is silent. Both peaks fit
      // a 16-bit sample.
      const double swell = 0.5 + 0.5 * std::sin(2 * std::numbers::pi * 1.3 * t);
      frames[2 * n] = static_cast<short>(12000 * swell * std::sin(2 * std::numbers::pi * 440 * t));
      frames[2 * n + 1] =
          static_cast<short>(9000 * (1 - swell) * std::sin(2 * std::numbers::pi * 2500 * t));
    }
    SF_INFO info{0, kRenderSampleRate, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0, 0};
    SNDFILE* sound = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!sound) std::abort();
    // Counted in frames, not samples, hence half the vector's size.
    sf_writef_short(sound, frames.data(), static_cast<sf_count_t>(frames.size() / 2));
    sf_close(sound);
  }
  // The file goes first, because rmdir removes only an empty directory.
  ~SoundFile() {
    unlink(path.c_str());
    rmdir(folder.c_str());
  }
};

const std::string& SoundPath() {
  // Built on the first call and shared by all runs, so the file is generated once.
  static const SoundFile file;
  return file.path;
}

class VideoSink : public FrameSink {
 public:
  explicit VideoSink(VideoStream& video) : video_(video) {}
  bool Frames(PixelSurface& surface, std::uint64_t count, std::string& error) override {
    frames += count;
    return video_.Write(surface, count, error);
  }
  std::uint64_t frames = 0;

 private:
  VideoStream& video_;
};

void BM_RenderFrames(benchmark::State& state) {
  RenderOptions options;
  options.width = static_cast<int>(state.range(0));
  options.height = static_cast<int>(state.range(1));
  const bool video = state.range(2) != 0;
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  std::uint64_t frames = 0;
  // Opening the source and starting the stream happen inside the timed loop, so their cost counts
  // too.
  for (auto _ : state) {
    std::string error;
    auto source = StereoSource::Open(SoundPath(), error);
    VideoStream stream;
    VideoSink sink(stream);
    // The order matters: Begin runs only once the source is open and only when video is asked for.
    if (!source || (video && !stream.Begin(null, options.width, options.height, error))) {
      state.SkipWithError(error.c_str());
      break;
    }
    PixelSurface surface;
    if (RenderFrames(*source, options, surface, video ? &sink : nullptr, error) !=
        RenderResult::kDone) {
      state.SkipWithError(error.c_str());
      break;
    }
    frames += ExpectedLastFrame(*source, options);
  }
  close(null);
  // The factor below is a rate, so the library divides it by the elapsed time: 600 frames stand
  // for 9 seconds of schedule, and rendering them in half a second gives 18.
  state.SetItemsProcessed(static_cast<std::int64_t>(frames));
  // Seconds of the schedule rendered per second: how many times faster than real time.
  state.counters["real_time_factor"] = benchmark::Counter(
      static_cast<double>(frames) * kFrameSeconds, benchmark::Counter::kIsRate);
}
// Each size runs without and with the stream, so the difference between the two is the cost of
// writing video.
BENCHMARK(BM_RenderFrames)
    ->ArgNames({"width", "height", "video"})
    ->Args({644, 131, 0})
    ->Args({644, 131, 1})
    ->Args({1920, 1080, 0})
    ->Args({1920, 1080, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kalvestrin

BENCHMARK_MAIN();
