/*
 * Checks how switching the color mode and painting act on the bar surface. Each test starts with
 * bars already lit, triggers the menu action or a repaint, and then looks at whether the surface
 * went black. In color mode a paint event clears the whole surface, while showing new frames must
 * not count as one; in default mode a paint keeps the bars.
 */
#include <QAction>
#include <algorithm>
#include <vector>

#include "resources/resource_ids.h"
#include "window_fixture.h"

namespace kalvestrin {
namespace {

class ColorModeWindowTest : public WindowFixture {
 protected:
  // The base SetUp must come first, as it provides the window and state used here. The assert
  // makes a later black surface mean that something cleared it.
  void SetUp() override {
    WindowFixture::SetUp();
    pulsing_ = true;
    RunFrames(6);
    ASSERT_FALSE(AllBlack(surface()));
  }
  QAction& colors() { return *window_->actionFor(kIdmColors); }
  // Copies the held values of both channels, left first, so they can be compared after the state
  // changes.
  std::vector<std::int32_t> Held() const {
    std::vector<std::int32_t> held(std::begin(state_->heldLeft), std::end(state_->heldLeft));
    held.insert(held.end(), std::begin(state_->heldRight), std::end(state_->heldRight));
    return held;
  }
};

TEST_F(ColorModeWindowTest, ColorsFlipsModeAndCheckMarkAndClearsTheAreaKeepingHeldValues) {
  for (bool expected : {true, false}) {
    // The first pass ends with a black surface, so bars have to be drawn again before the second.
    RunFrames(5);
    ASSERT_FALSE(AllBlack(surface()));
    const auto held = Held();
    colors().trigger();
    EXPECT_EQ(state_->colorMode, expected);
    EXPECT_EQ(colors().isChecked(), expected);
    EXPECT_TRUE(AllBlack(surface()));
    EXPECT_EQ(Held(), held);
  }
}

TEST_F(ColorModeWindowTest, BarsComeBackAsTheyRise) {
  colors().trigger();
  RunFrames(4);
  EXPECT_FALSE(AllBlack(surface()));
}

TEST_F(ColorModeWindowTest, PaintInColorModeClearsTheWholeBarArea) {
  colors().trigger();
  RunFrames(4);
  ASSERT_FALSE(AllBlack(surface()));
  // A paint of a small part, as the window system asks when a corner is uncovered.
  window_->barView().repaint(QRect(0, 0, 5, 5));
  EXPECT_TRUE(AllBlack(surface()));
}

TEST_F(ColorModeWindowTest, PresentingFramesIsNoPaint) {
  colors().trigger();
  RunFrames(4);
  // This repaint paints at once and settles paints still waiting, which would otherwise clear the
  // surface after the next frames.
  window_->barView().repaint(QRect(0, 0, 5, 5));  // wait for nothing pending
  RunFrames(4);
  QApplication::processEvents();
  EXPECT_FALSE(AllBlack(surface()));
}

TEST_F(ColorModeWindowTest, PaintInDefaultModeKeepsTheBars) {
  window_->barView().repaint();
  EXPECT_FALSE(AllBlack(surface()));
}

}  // namespace
}  // namespace kalvestrin
