// The application's tests run real widgets on Qt's offscreen platform, which needs no display,
// also when ctest lists the tests at build time.

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <cstdio>

namespace {

// The offscreen platform says so each time a window with fixed size is shown.
void QuietMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.contains(QLatin1String("does not support propagateSizeHints"))) return;
  fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  qInstallMessageHandler(QuietMessages);
  QApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
