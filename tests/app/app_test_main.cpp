// The application's tests run real widgets on Qt's offscreen platform, which needs no display,
// also when ctest lists the tests at build time.

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

// The offscreen platform says so each time a window with fixed size is shown.
void QuietMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.contains(QLatin1String("does not support propagateSizeHints"))) return;
  fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Qt wants a private runtime folder; CI has none.
  char runtime[] = "/tmp/kalvestrin-app-tests-XXXXXX";
  const bool ownRuntime = getenv("XDG_RUNTIME_DIR") == nullptr && mkdtemp(runtime) != nullptr;
  if (ownRuntime) setenv("XDG_RUNTIME_DIR", runtime, 1);
  qInstallMessageHandler(QuietMessages);
  QApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  const int status = RUN_ALL_TESTS();
  if (ownRuntime) std::filesystem::remove_all(runtime);
  return status;
}
