// The tick's side of the ring: taking the newest block, alone and beside a writer at work.
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "audio/capture_ring.h"

namespace kalvestrin {
namespace {

void BM_TakeNewest(benchmark::State& state) {
  auto ring = std::make_unique<CaptureRing>();
  auto samples = std::make_unique<StereoSamples>();
  std::vector<std::int16_t> frames(2 * 441, 123);
  ring->Write(frames.data(), 441);
  for (auto _ : state) {
    ring->TakeNewest(*samples);
    benchmark::DoNotOptimize(samples->left[0]);
  }
}
BENCHMARK(BM_TakeNewest);

void BM_TakeNewestBesideAWriter(benchmark::State& state) {
  auto ring = std::make_unique<CaptureRing>();
  auto samples = std::make_unique<StereoSamples>();
  std::atomic<bool> stop{false};
  // A writer at about the pace of capture: 10 ms fragments.
  std::thread writer([&] {
    std::vector<std::int16_t> frames(2 * 441, 321);
    while (!stop) {
      ring->Write(frames.data(), 441);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  for (auto _ : state) {
    ring->TakeNewest(*samples);
    benchmark::DoNotOptimize(samples->left[0]);
  }
  stop = true;
  writer.join();
}
BENCHMARK(BM_TakeNewestBesideAWriter);

void BM_WriteFragment(benchmark::State& state) {
  auto ring = std::make_unique<CaptureRing>();
  std::vector<std::int16_t> frames(2 * 441, 77);
  for (auto _ : state) ring->Write(frames.data(), 441);
  state.SetItemsProcessed(state.iterations() * 441);
}
BENCHMARK(BM_WriteFragment);

}  // namespace
}  // namespace kalvestrin

BENCHMARK_MAIN();
