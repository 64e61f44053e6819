// The engine's figures: the transform against FFTW as a yardstick, and whole frames on a
// music-like signal. Run: build/bench/kalvestrin_bench_engine
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "analysis/analyze_frame.h"
#include "analysis/stereo_fft.h"

namespace {

using namespace kalvestrin;

constexpr int kSampleRate = 44100;     // Hz
constexpr double kTickFrames = 661.5;  // input frames per 15 ms tick
// At 15 ms a block this is 3.84 s of signal, after which the benchmarks start again from the first
// block.
constexpr int kMusicBlocks = 256;

// A few tones whose levels swell and fade at different rates, plus noise: the bars rise and
// fall as they do with music.
std::vector<StereoSamples> MakeMusicBlocks() {
  struct Voice {
    double hz, amplitude, swellHz;
  };
  const Voice voices[] = {{82.4, 9000, 1.3},
                          {440.0, 6000, 0.7},
                          {1318.5, 4000, 2.1},
                          {3520.0, 2500, 1.7},
                          {9000.0, 1500, 0.9}};
  // A fixed seed gives the same signal in each run, so figures can be compared between runs.
  std::mt19937 rng(7);
  std::normal_distribution<double> noise(0.0, 800.0);
  std::vector<StereoSamples> blocks(kMusicBlocks);
  for (int b = 0; b < kMusicBlocks; ++b) {
    // Rounded from the exact product and not added up, so the half frame doesn't drift: the blocks
    // start at 0, 662, 1323 and 1985.
    const long start = std::lround(b * kTickFrames);
    for (int i = 0; i < kBlockFrames; ++i) {
      const double t = static_cast<double>(start + i) / kSampleRate;
      double left = noise(rng);
      double right = noise(rng);
      for (const Voice& v : voices) {
        const double swell = 0.5 + 0.5 * std::sin(2 * std::numbers::pi * v.swellHz * t);
        const double tone = v.amplitude * swell * std::sin(2 * std::numbers::pi * v.hz * t);
        left += tone;
        // The right channel drops to half of the left as a voice swells to its peak, so the two
        // channels differ and their balance keeps moving.
        right += tone * (1.0 - swell * 0.5);
      }
      // The tones alone can reach 23000 and the noise comes on top. A value outside the 16-bit
      // range must be clamped before the cast, which is undefined for it.
      blocks[b].left[i] = static_cast<std::int16_t>(std::clamp(left, -32768.0, 32767.0));
      blocks[b].right[i] = static_cast<std::int16_t>(std::clamp(right, -32768.0, 32767.0));
    }
  }
  return blocks;
}

// Built at the first call and shared by the benchmarks, so making the signal is not repeated for
// each of them.
const std::vector<StereoSamples>& MusicBlocks() {
  static const std::vector<StereoSamples> blocks = MakeMusicBlocks();
  return blocks;
}

void BM_StereoFft(benchmark::State& state) {
  const StereoSamples& block = MusicBlocks()[10];
  auto work = std::make_unique<SpectrumWork>();
  float input[kFftSize];
  for (int i = 0; i < kFftSize; ++i) input[i] = block.left[i];
  for (auto _ : state) {
    // The transform works in place and destroys its input, so both channels are loaded again in
    // each pass. The copying is part of the measured time, as it is in the FFTW benchmark.
    std::memcpy(work->leftRe, input, sizeof input);
    std::memcpy(work->rightRe, input, sizeof input);
    std::memset(work->leftIm, 0, sizeof input);
    std::memset(work->rightIm, 0, sizeof input);
    StereoFft(work->leftRe, work->leftIm, work->rightRe, work->rightIm);
    benchmark::DoNotOptimize(work->rightIm[5]);
  }
}
BENCHMARK(BM_StereoFft);

// Two 2048-point complex double transforms, in place, with the same reloading of the input.
void BM_FftwTwoChannels(benchmark::State& state) {
  fftw_complex* left = fftw_alloc_complex(kFftSize);
  fftw_complex* right = fftw_alloc_complex(kFftSize);
  // FFTW_MEASURE overwrites the array while it tries out plans, so the input is filled in only
  // afterwards. The plan is made on `left` and also run on `right`; that requires the same
  // alignment, which fftw_alloc_complex gives, and an in-place call like the planned one.
  fftw_plan plan = fftw_plan_dft_1d(kFftSize, left, left, FFTW_FORWARD, FFTW_MEASURE);
  const StereoSamples& block = MusicBlocks()[10];
  for (auto _ : state) {
    for (int i = 0; i < kFftSize; ++i) {
      left[i][0] = block.left[i];
      left[i][1] = 0.0;
      right[i][0] = block.left[i];
      right[i][1] = 0.0;
    }
    fftw_execute_dft(plan, left, left);
    fftw_execute_dft(plan, right, right);
    benchmark::DoNotOptimize(right[5][1]);
  }
  fftw_destroy_plan(plan);
  fftw_free(left);
  fftw_free(right);
}
BENCHMARK(BM_FftwTwoChannels);

void BM_AnalyzeFrame(benchmark::State& state) {
  const std::vector<StereoSamples>& blocks = MusicBlocks();
  auto analyzer = std::make_unique<AnalyzerState>();
  PixelSurface surface;
  ResizeSurface(surface, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  // Past autocalibration, as the window is a few seconds after start.
  for (int f = 0; f < 600; ++f) AnalyzeFrame(*analyzer, blocks[f % kMusicBlocks], surface);
  std::size_t next = 0;
  for (auto _ : state) {
    AnalyzeFrame(*analyzer, blocks[next], surface);
    next = (next + 1) % kMusicBlocks;
    benchmark::ClobberMemory();
  }
  state.counters["D"] = analyzer->divisor;
}
BENCHMARK(BM_AnalyzeFrame)->Args({644, 131})->Args({3840, 2160})->Unit(benchmark::kMicrosecond);

// Prints the runs as usual and keeps the medians, for the ratio below.
class MedianKeeper : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> medians;  // name -> real time in ns
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        // The time comes in the benchmark's own unit, and this file uses only nanoseconds and
        // microseconds: 12 microseconds are kept as 12000. The key leaves out the arguments, so
        // both sizes of BM_AnalyzeFrame share one entry; the ratio needs neither.
        medians[run.run_name.function_name] =
            run.GetAdjustedRealTime() * (run.time_unit == benchmark::kMicrosecond ? 1e3 : 1.0);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  std::string repetitions = "--benchmark_repetitions=15";
  std::string aggregates = "--benchmark_report_aggregates_only=true";
  // Placed right after the program's name and before the caller's arguments, so the same flag
  // given on the command line comes later and wins. The two strings must outlive `args`, which
  // only points into them.
  args.insert(args.begin() + 1, {repetitions.data(), aggregates.data()});
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  MedianKeeper reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto ours = reporter.medians.find("BM_StereoFft");
  const auto fftw = reporter.medians.find("BM_FftwTwoChannels");
  // A filter on the command line may leave out either benchmark, and a single repetition yields no
  // median; then no ratio is printed.
  if (ours != reporter.medians.end() && fftw != reporter.medians.end()) {
    // Below 1 means that StereoFft took less time than FFTW.
    std::printf("StereoFft / FFTW (medians): %.2f\n", ours->second / fftw->second);
  }
  benchmark::Shutdown();
  return 0;
}
