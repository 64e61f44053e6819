// Dialog placement as the X server sees it, under a window manager (openbox, started by
// on_private_display.py) that frames every window, or with none: positions come from xwininfo
// and xprop, not from Qt's own idea of them.

#include <QProcess>
#include <QRegularExpression>
#include <QScreen>

#include "app/dialog_units.h"
#include "resources/dialog_templates.h"
#include "resources/resource_ids.h"
#include "window_fixture.h"

namespace kalvestrin {
namespace {

// Blocks until the program ends or QProcess's default time limit passes. A program that cannot
// start gives an empty string, which Field turns into INT_MIN and FrameExtents into zero margins.
QString Run(const QString& program, const QStringList& args) {
  QProcess process;
  process.start(program, args);
  process.waitForFinished();
  return QString::fromLocal8Bit(process.readAllStandardOutput());
}

int Field(const QString& text, const QString& label) {
  // Escaping keeps the label literal. For "Width" the match is case-sensitive, so a "Border width:
  // 0" line is not taken for it.
  const QRegularExpression pattern(QRegularExpression::escape(label) +
                                   QStringLiteral(":\\s+(-?\\d+)"));
  const QRegularExpressionMatch match = pattern.match(text);
  // INT_MIN marks a missing field, since 0 and negative numbers are real coordinates for a window
  // at or past the screen's edge.
  return match.hasMatch() ? match.captured(1).toInt() : INT_MIN;
}

// The client area of a window in root coordinates.
QRect ClientOnRoot(const QWidget& window) {
  const QString info = Run("xwininfo", {"-id", QString::number(window.winId())});
  return {Field(info, "Absolute upper-left X"), Field(info, "Absolute upper-left Y"),
          Field(info, "Width"), Field(info, "Height")};
}

// The window manager's frame around a window: left, top, right, bottom.
QMargins FrameExtents(const QWidget& window) {
  const QString extents =
      Run("xprop", {"-id", QString::number(window.winId()), "_NET_FRAME_EXTENTS"});
  const QRegularExpressionMatch m =
      QRegularExpression(R"(=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+))").match(extents);
  // Zero margins mean that no frame is known yet, which is the state that SetUp and
  // WaitUntilPlaced poll to see end.
  if (!m.hasMatch()) return {};
  // The property lists left, right, top, bottom, but QMargins takes left, top, right, bottom,
  // hence captures 3 and 2 change places: "= 1, 2, 20, 5" becomes left 1, top 20, right 2, bottom
  // 5.
  return {m.captured(1).toInt(), m.captured(3).toInt(), m.captured(2).toInt(),
          m.captured(4).toInt()};
}

bool HasWindowManager() {
  return Run("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).contains("window id");
}

class PlacementTest : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    // The frame is there once the window manager has said how wide it is.
    if (framed_) {
      ASSERT_TRUE(QTest::qWaitFor([&] { return !FrameExtents(*window_).isNull(); }));
    }
  }

  // The dialog, exposed and, under a window manager, framed: it has been placed.
  void WaitUntilPlaced(QDialog& dialog) const {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    if (framed_) {
      ASSERT_TRUE(QTest::qWaitFor([&] { return !FrameExtents(dialog).isNull(); }));
    }
  }

  // Set while the fixture object is constructed, so it is ready before SetUp reads it.
  const bool framed_ = HasWindowManager();
};

TEST_F(PlacementTest, AboutsClientAreaStandsAtItsTemplatePlaceFromTheBarArea) {
  ASSERT_TRUE(framed_) << "runs under a window manager";
  const DialogTemplate* t = FindDialogTemplate(kIddAboutBox);
  ASSERT_NE(t, nullptr);
  WithModalDialog([&] { window_->RunCommand(kIdmAbout); },
                  [&](QDialog& dialog) {
                    WaitUntilPlaced(dialog);
                    // The template gives its place in dialog units, which scale with the dialog's
                    // own font. Only the corner matters, so width and height are passed as 0.
                    const QPoint place =
                        DialogUnitsToPixels(BaseUnitsOf(QFontMetrics(dialog.font(), &dialog)), t->x,
                                            t->y, 0, 0)
                            .topLeft();
                    // The bar view's origin in root coordinates: with the client area at 100,50
                    // and the view 22 pixels down inside the window, this gives 100,72.
                    const QPoint barArea = ClientOnRoot(*window_).topLeft() +
                                           window_->barView().mapTo(window_.get(), QPoint(0, 0));
                    const QPoint offset = ClientOnRoot(dialog).topLeft() - barArea;
                    // Allows one pixel of difference on one axis, not on both: a difference of 1,0
                    // passes, while 1,1 adds up to 2 and fails.
                    EXPECT_LE((offset - place).manhattanLength(), 1)
                        << "client at " << offset.x() << "," << offset.y() << " from the bar area,"
                        << " template place " << place.x() << "," << place.y();
                  });
}

struct ShapeCase {
  const char* name;
  QSize firstSize;  // a size the window had before, or empty
  QSize size;
  QPoint at;
};
void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

class OnScreenTest : public PlacementTest, public testing::WithParamInterface<ShapeCase> {};

TEST_P(OnScreenTest, EveryDialogsFrameIsWhollyOnTheScreen) {
  const ShapeCase& c = GetParam();
  window_->move(c.at);
  // A default QSize is -1 by -1 and so counts as empty, which skips this step. Otherwise the first
  // size must have reached the server before the next resize, or the window might never have had
  // it.
  if (!c.firstSize.isEmpty()) {
    window_->resize(c.firstSize);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ClientOnRoot(*window_).size() == c.firstSize; }));
  }
  window_->resize(c.size);
  // Compares with the size Qt reports rather than c.size, because a request such as 1x1 may not be
  // granted exactly.
  ASSERT_TRUE(QTest::qWaitFor([&] { return ClientOnRoot(*window_).size() == window_->size(); }));
  const QRect screen = window_->screen()->geometry();
  for (const int command : {kIdmAbout, kIdmHelp, kIdmCalibrate}) {
    WithModalDialog([&] { window_->RunCommand(command); },
                    [&](QDialog& dialog) {
                      WaitUntilPlaced(dialog);
                      // A client area at 10,30 of 200x100 with margins 1, 20, 1, 5 gives a frame
                      // at 9,10 of 202x125. Without a window manager the margins are zero and the
                      // client area itself is checked.
                      const QRect frame = ClientOnRoot(dialog).marginsAdded(FrameExtents(dialog));
                      EXPECT_TRUE(screen.contains(frame))
                          << dialog.windowTitle().toStdString() << ": frame at " << frame.x() << ","
                          << frame.y() << " " << frame.width() << "x" << frame.height();
                    });
  }
}

INSTANTIATE_TEST_SUITE_P(
    Windows, OnScreenTest,
    testing::Values(ShapeCase{"ResizedFromHugeToOnePixel", {4000, 3000}, {1, 1}, {0, 0}},
                    ShapeCase{"NoTallerThanItsMenu", {}, {660, 10}, {100, 100}},
                    ShapeCase{"MostlyPastTheBottomRight", {}, {660, 190}, {1100, 750}}),
    [](const testing::TestParamInfo<ShapeCase>& info) { return info.param.name; });

}  // namespace
}  // namespace kalvestrin
