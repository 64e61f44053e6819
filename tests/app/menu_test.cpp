/*
 * Drives a shown main window through its menus, keys and event loop and checks what comes of it.
 * The fixture builds and activates the window before each test and destroys it afterwards. The
 * first test ties the command numbers in the menu bar to actionFor, and later tests trigger
 * actions through that same lookup. The About tests hand their opener and their checks to
 * WithModalDialog, which runs the checks from a timer once the dialog is up.
 */
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <tuple>
#include <vector>

#include "resources/resource_ids.h"
#include "window_fixture.h"

namespace kalvestrin {
namespace {

using MenuTest = WindowFixture;

using MenuEntry = std::tuple<QString, QString, int>;  // menu, item, command

TEST_F(MenuTest, MenuBarHasTheItemsInOrderWithTheirCommands) {
  const std::vector<MenuEntry> expected = {
      {"&File", "E&xit", 105},   {"&View", "&Colors", 32773},  {"&View", "&Calibrate", 32775},
      {"&Help", "H&elp", 32772}, {"&Help", "&About ...", 104},
  };
  std::vector<MenuEntry> seen;
  for (QAction* top : window_->menuBar()->actions()) {
    // A top-level entry without a submenu has a null menu(), so the test stops here before the
    // inner loop dereferences it.
    ASSERT_NE(top->menu(), nullptr);
    for (QAction* item : top->menu()->actions()) {
      seen.emplace_back(top->text(), item->text(), item->data().toInt());
      EXPECT_FALSE(item->isChecked()) << item->text().toStdString();
      EXPECT_EQ(window_->actionFor(item->data().toInt()), item);
    }
  }
  // Comparing whole vectors makes a missing, extra or moved item fail as well as a wrong text. An
  // action without data would appear as command 0, because toInt() on an empty QVariant gives 0.
  EXPECT_EQ(seen, expected);
}

TEST_F(MenuTest, OnlyColorsIsCheckable) {
  for (int command : {105, 32775, 32772, 104}) {
    EXPECT_FALSE(window_->actionFor(command)->isCheckable()) << command;
  }
  EXPECT_TRUE(window_->actionFor(kIdmColors)->isCheckable());
}

TEST_F(MenuTest, WindowHasTitleClassNameAndIcon) {
  EXPECT_EQ(window_->windowTitle(), "kalvestrin 2.0 - FFT Stereo Spectrum Analyzer");
  EXPECT_EQ(window_->objectName(), "KALVESTRIN");
  const QList<QSize> sizes = window_->windowIcon().availableSizes();
  EXPECT_TRUE(sizes.contains(QSize(32, 32)));
  EXPECT_TRUE(sizes.contains(QSize(16, 16)));
}

// An accelerator, or the menu item, opens About.
struct AboutOpener {
  const char* name;
  std::function<void(MainWindow&)> open;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// AboutOpener. Failures then show the name instead of raw bytes.
void PrintTo(const AboutOpener& c, std::ostream* os) { *os << c.name; }

class AboutOpenerTest : public WindowFixture, public testing::WithParamInterface<AboutOpener> {};

TEST_P(AboutOpenerTest, OpensAboutWithItsTexts) {
  QWidget* window = window_.get();
  WithModalDialog([this] { GetParam().open(*window_); },
                  [window](QDialog& dialog) {
                    EXPECT_EQ(dialog.windowTitle(), "About kalvestrin");
                    QStringList texts;
                    for (QLabel* label : dialog.findChildren<QLabel*>()) {
                      // Labels without text, such as one that only shows a picture, would
                      // otherwise add empty strings to the list.
                      if (!label->text().isEmpty()) texts << label->text();
                    }
                    EXPECT_EQ(texts,
                              (QStringList{"kalvestrin Version 2.1",
                                           "Fast Fourier Transform Stereo Spectrum Analyzer"}));
                    const auto buttons = dialog.findChildren<QPushButton*>();
                    // Guards buttons[0]. A failed ASSERT returns from this lambda only, so
                    // WithModalDialog still closes the dialog.
                    ASSERT_EQ(buttons.size(), 1);
                    EXPECT_EQ(buttons[0]->text(), "OK");
                    EXPECT_EQ(dialog.parentWidget(), window);
                  });
}

INSTANTIATE_TEST_SUITE_P(
    Openers, AboutOpenerTest,
    testing::Values(
        AboutOpener{"AltQuestionMark",
                    [](MainWindow& w) { QTest::keyClick(&w, '?', Qt::AltModifier); }},
        AboutOpener{"AltSlash", [](MainWindow& w) { QTest::keyClick(&w, '/', Qt::AltModifier); }},
        AboutOpener{"HelpAbout", [](MainWindow& w) { w.actionFor(kIdmAbout)->trigger(); }}),
    [](const testing::TestParamInfo<AboutOpener>& info) { return info.param.name; });

TEST_F(MenuTest, QuestionMarkWithoutAltOpensNothing) {
  QTest::keyClick(window_.get(), '?');
  // Lets events posted by the key press run first, so a dialog that opens late is seen too.
  QApplication::processEvents();
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(MenuTest, ExitEndsTheEventLoopWithStatusZero) {
  // A zero timer fires only once exec() is running. Triggering Exit directly would come before the
  // loop, where a request to quit has no effect.
  QTimer::singleShot(0, [this] { window_->actionFor(kIdmExit)->trigger(); });
  // Should Exit fail to end the loop, end it with another status instead of hanging.
  QTimer::singleShot(30000, [] { QCoreApplication::exit(99); });
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_FALSE(window_->isVisible());
  EXPECT_FALSE(window_->frameTimer().isActive());
}

TEST_F(MenuTest, ClosingTheWindowAlsoEndsTheLoopWithStatusZero) {
  QTimer::singleShot(0, [this] { window_->close(); });
  QTimer::singleShot(30000, [] { QCoreApplication::exit(99); });
  EXPECT_EQ(QApplication::exec(), 0);
}

}  // namespace
}  // namespace kalvestrin
