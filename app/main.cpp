// kalvestrin: a live stereo spectrum of the sound the computer plays.

#include <QApplication>
#include <QString>
#include <iostream>
#include <memory>

#include "analysis/analyzer_state.h"
#include "app/command_line.h"
#include "app/main_window.h"
#include "app/platform_defaults.h"
#include "audio/capture_stream.h"
#include "audio/mix_source.h"
#include "resources/resource_ids.h"
#include "resources/string_table.h"

int main(int argc, char* argv[]) {
  using namespace kalvestrin;
  if (const auto status = HandleInformationArguments(
          std::span<const char* const>(argv + (argc > 0 ? 1 : 0), argc > 0 ? argc - 1 : 0),
          std::cout)) {
    return *status;
  }

  // The class name groups the windows and names the desktop entry (X11 class, Wayland app id).
  const std::string_view className = LoadResourceString(kIdcKalvestrin);
  QApplication::setApplicationName(QString::fromUtf8(className.data(), className.size()));
  QApplication::setApplicationVersion(QStringLiteral(KALVESTRIN_VERSION));
  QApplication::setDesktopFileName(QString::fromUtf8(className.data(), className.size()));
  ApplyPlatformDefaults();
  QApplication app(argc, argv);

  // The state holds the drawing objects (the pens), so they exist before the window.
  auto state = std::make_unique<AnalyzerState>();
  auto samples = std::make_unique<StereoSamples>();
  MainWindow window(*state, [&samples](AnalyzerState& s, PixelSurface& surface) {
    CaptureTick(s, *samples, surface);
  });
  // Painted before any sound set-up, which never waits either. The bar area's surface follows
  // the window's size from here on.
  if (!window.ShowPainted()) return 0;

  // Without sound the window runs without bars; nothing is reported.
  SelectMixSource();
  OpenCaptureStream();
  window.StartFrameTimer();
  return app.exec();
}
