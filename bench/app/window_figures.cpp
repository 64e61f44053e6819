// Figures of the running program: CPU time of the whole process, the pacing of the frame timer
// and resident memory. It runs the program's own window and capture as `kalvestrin` does, with
// the bar area at a chosen size, and notes when each frame starts. Needs a display and a sound
// server (run-window-figures.sh provides both).
//
// Usage: kalvestrin_window_figures [--seconds S] [--size WIDTHxHEIGHT] [--rss-every S]

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QMenuBar>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/platform_defaults.h"
#include "audio/capture_stream.h"
#include "audio/mix_source.h"

namespace {

using Clock = std::chrono::steady_clock;

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

// CPU seconds of each thread of the process since it started, by thread name; the window's
// thread is the one whose id is the process's.
void PrintThreadCpu(double wall) {
  const long ticks = sysconf(_SC_CLK_TCK);
  const std::string self = std::to_string(getpid());
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    const size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    const std::string name = line.substr(line.find('(') + 1, close - line.find('(') - 1);
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; rest >> field; ++i) {
      if (i == 14) utime = std::stol(field);
      if (i == 15) {
        stime = std::stol(field);
        break;
      }
    }
    const double seconds = static_cast<double>(utime + stime) / ticks;
    if (seconds < 0.01) continue;
    const bool window = entry.path().filename().string() == self;
    std::printf("  thread %-16s %6.2f s (%.2f %% of one core over the whole run of %.0f s)%s\n",
                name.c_str(), seconds, 100.0 * seconds / wall, wall,
                window ? ", the window's thread" : "");
  }
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(p * (v.size() - 1))];
}

}  // namespace

int main(int argc, char* argv[]) {
  using namespace kalvestrin;
  const Clock::time_point processStart = Clock::now();
  int seconds = 60;
  int width = 644;
  int height = 131;
  int rssEvery = 60;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--size") == 0) std::sscanf(argv[i + 1], "%dx%d", &width, &height);
    if (std::strcmp(argv[i], "--rss-every") == 0) rssEvery = std::max(1, std::atoi(argv[i + 1]));
  }

  QApplication::setApplicationName("KALVESTRIN");
  ApplyPlatformDefaults();
  QApplication app(argc, argv);
  auto state = std::make_unique<AnalyzerState>();
  auto samples = std::make_unique<StereoSamples>();
  // Room for every frame start, written now, so that noting a frame neither allocates nor
  // brings in new pages (which would show as growing resident memory).
  std::vector<Clock::time_point> starts(static_cast<size_t>(seconds) * 1000 / 15 + 1000);
  size_t frames = 0;
  MainWindow window(*state, [&](AnalyzerState& s, PixelSurface& surface) {
    if (frames < starts.size()) starts[frames++] = Clock::now();
    CaptureTick(s, *samples, surface);
  });
  window.show();
  window.resize(width, height + window.menuBar()->height());
  SelectMixSource();
  OpenCaptureStream();

  // The figures start once the window runs at its size.
  QApplication::processEvents();
  const double cpuStart = CpuSeconds();
  const Clock::time_point wallStart = Clock::now();
  frames = 0;
  window.StartFrameTimer();

  QTimer rss;
  int elapsed = 0;
  QObject::connect(&rss, &QTimer::timeout, [&] {
    elapsed += rssEvery;
    std::printf("resident memory after %4d s: %ld KiB (heap in use %zu KiB)\n", elapsed,
                ResidentKiB(), mallinfo2().uordblks / 1024);
    std::fflush(stdout);
  });
  rss.start(rssEvery * 1000);
  QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
  app.exec();

  const double wall = std::chrono::duration<double>(Clock::now() - wallStart).count();
  const double cpu = CpuSeconds() - cpuStart;
  std::vector<double> intervals;
  for (size_t i = 1; i < frames; ++i) {
    intervals.push_back(
        std::chrono::duration<double, std::milli>(starts[i] - starts[i - 1]).count());
  }
  const QSize area = window.barView().size();
  std::printf("bar area %d x %d, %.1f s, %zu frames\n", area.width(), area.height(), wall,
              frames);
  std::printf("CPU time of the process: %.2f s = %.2f %% of one core\n", cpu, 100.0 * cpu / wall);
  std::printf("frame intervals: median %.2f ms, 99th percentile %.2f ms, max %.2f ms\n",
              Percentile(intervals, 0.5), Percentile(intervals, 0.99),
              intervals.empty() ? 0.0 : *std::max_element(intervals.begin(), intervals.end()));
  PrintThreadCpu(std::chrono::duration<double>(Clock::now() - processStart).count());
  return 0;
}
