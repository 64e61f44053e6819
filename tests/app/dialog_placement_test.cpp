/*
 * Checks where dialogs open, first as plain arithmetic and then with the real window. The table
 * tests give PlaceDialogClient a wanted client rectangle, the frame's margins and the available
 * screen, and compare the rectangle it returns. The window tests move and resize the main window
 * into awkward places, open each dialog by its command and require its frame to lie within the
 * screen. A last test checks that an undisturbed dialog stands at its template's offset from the
 * bar area.
 */
#include "app/dialog_placement.h"

#include <QScreen>

#include "app/dialog_units.h"
#include "resources/dialog_templates.h"
#include "resources/resource_ids.h"
#include "window_fixture.h"

namespace kalvestrin {
namespace {

// `wanted` and `placed` are client rectangles without the frame, while `available` must hold the
// client and its frame together. The size never changes, only the position.
struct ClampCase {
  const char* name;
  QRect wanted;
  QMargins frame;
  QRect available;
  QRect placed;
};
void PrintTo(const ClampCase& c, std::ostream* os) { *os << c.name; }

class PlaceDialogClientTest : public testing::TestWithParam<ClampCase> {};

TEST_P(PlaceDialogClientTest, KeepsTheFrameOnTheScreen) {
  const ClampCase& c = GetParam();
  EXPECT_EQ(PlaceDialogClient(c.wanted, c.frame, c.available), c.placed);
}

const QMargins kNoFrame(0, 0, 0, 0);
const QMargins kTitleBar(1, 20, 1, 5);  // a window manager's frame: left, top, right, bottom
const QRect kScreen(0, 0, 1288, 808);
const QRect kBelowPanel(0, 30, 1288, 778);
const QRect kSecondScreen(1288, 0, 1024, 768);

// The client's limits are the screen's edges moved inward by the frame. PastBottomRight gets x =
// 1288 - 1 - 273 = 1014 and y = 808 - 5 - 156 = 647, and UnderAPanel gets y = 30 + 20 = 50. When
// the dialog is larger than the screen, the top left limit wins, so LargerThanTheScreen lands at
// 1, 20 with its title bar in reach.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlaceDialogClientTest,
    testing::Values(
        ClampCase{"Fits", {351, 377, 273, 156}, kTitleBar, kScreen, {351, 377, 273, 156}},
        ClampCase{"FitsWithoutFrame", {0, 0, 273, 156}, kNoFrame, kScreen, {0, 0, 273, 156}},
        ClampCase{"FrameOverTheTopLeft", {0, 0, 273, 156}, kTitleBar, kScreen, {1, 20, 273, 156}},
        ClampCase{"FarOffTopLeft", {-4467, -3455, 273, 156}, kTitleBar, kScreen, {1, 20, 273, 156}},
        ClampCase{
            "PastBottomRight", {1200, 700, 273, 156}, kTitleBar, kScreen, {1014, 647, 273, 156}},
        ClampCase{"PastRightOnly", {1100, 100, 273, 156}, kNoFrame, kScreen, {1015, 100, 273, 156}},
        ClampCase{"UnderAPanel", {100, 10, 273, 156}, kTitleBar, kBelowPanel, {100, 50, 273, 156}},
        ClampCase{"OnTheSecondScreen",
                  {1000, 500, 273, 156},
                  kTitleBar,
                  kSecondScreen,
                  {1289, 500, 273, 156}},
        ClampCase{"LargerThanTheScreen",
                  {500, 500, 2000, 1000},
                  kTitleBar,
                  kScreen,
                  {1, 20, 2000, 1000}}),
    [](const testing::TestParamInfo<ClampCase>& info) { return info.param.name; });

// What the window looks like when a dialog opens from it.
struct WindowCase {
  const char* name;
  QSize firstSize;  // a size it had before, or empty
  QSize size;
  QPoint at;
};
void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }

struct DialogOpen {
  int command;
  int dialogId;
};

class DialogPlacementTest : public WindowFixture, public testing::WithParamInterface<WindowCase> {
 protected:
  // Events run after the first size so that the window is laid out at it before it takes the
  // second. A case with an empty first size goes straight to its final one.
  void ShapeWindow() {
    const WindowCase& c = GetParam();
    window_->move(c.at);
    if (!c.firstSize.isEmpty()) {
      window_->resize(c.firstSize);
      QApplication::processEvents();
    }
    window_->resize(c.size);
    QApplication::processEvents();
  }

  static constexpr DialogOpen kDialogs[] = {
      {kIdmAbout, kIddAboutBox}, {kIdmHelp, kIddHelp}, {kIdmCalibrate, kIddCalibration}};
};

TEST_P(DialogPlacementTest, EveryDialogOpensWhollyOnTheScreen) {
  ShapeWindow();
  // Read after the window has been moved, since the move can put it on another screen.
  const QRect available = window_->screen()->availableGeometry();
  for (const DialogOpen& open : kDialogs) {
    WithModalDialog([&] { window_->RunCommand(open.command); },
                    [&](QDialog& dialog) {
                      // frameGeometry includes the window manager's frame where there is one, so a
                      // title bar off the screen would fail too.
                      EXPECT_TRUE(available.contains(dialog.frameGeometry()))
                          << "dialog " << open.dialogId << " at " << dialog.x() << "," << dialog.y()
                          << " " << dialog.width() << "x" << dialog.height();
                    });
  }
}

// The cases take away what a placement could lean on: a window of one pixel, one with no height
// left for the bar area, and two whose own corners lie far beyond the screen.
INSTANTIATE_TEST_SUITE_P(
    Windows, DialogPlacementTest,
    testing::Values(WindowCase{"AsStarted", {}, {660, 190}, {0, 0}},
                    WindowCase{"ResizedFromHugeToOnePixel", {4000, 3000}, {1, 1}, {0, 0}},
                    WindowCase{"NoTallerThanItsMenu", {}, {660, 10}, {100, 100}},
                    WindowCase{"MostlyPastTheBottomRight", {}, {660, 190}, {700, 700}},
                    WindowCase{"MostlyPastTheTopLeft", {}, {660, 190}, {-600, -150}}),
    [](const testing::TestParamInfo<WindowCase>& info) { return info.param.name; });

using DialogOriginTest = WindowFixture;

// Without a window manager the client area is all there is, and it lands at the template's place.
TEST_F(DialogOriginTest, ClientAreaStandsAtTheTemplatesPlaceFromTheBarArea) {
  // Far enough from the screen's edges that the dialog fits where the template wants it. Otherwise
  // it would be shifted and the two points would differ.
  window_->move(200, 150);
  QApplication::processEvents();
  const DialogTemplate* t = FindDialogTemplate(kIddAboutBox);
  ASSERT_NE(t, nullptr);
  WithModalDialog([&] { window_->RunCommand(kIdmAbout); },
                  [&](QDialog& dialog) {
                    // Only the corner matters, so width and height are 0. With base units of 6 x
                    // 13, a template place of 22, 17 becomes 33, 28 pixels from the bar area's top
                    // left.
                    const QRect place = DialogUnitsToPixels(
                        BaseUnitsOf(QFontMetrics(dialog.font(), &dialog)), t->x, t->y, 0, 0);
                    EXPECT_EQ(dialog.mapToGlobal(QPoint(0, 0)),
                              window_->barView().mapToGlobal(place.topLeft()));
                  });
}

}  // namespace
}  // namespace kalvestrin
