/*
 * Checks which rows and columns DrawBarRows lights and EraseBarRows clears. Row 0 is the bottom of
 * the client area and rows count upward, so row r lies at y = clientBottom - r - 1. BarColumn
 * paints a marker color first, which shows the rows left alone as well as those painted.
 */
#include "display/bar_renderer.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>

#include "display/drawing_objects.h"
#include "tests/engine/engine_fixture.h"

namespace kalvestrin {
namespace {

using testing::BarColumn;
using testing::kMarker;

struct DrawCase {
  bool colorMode;
  int value;
  std::set<int> litRows;
};

TEST(DrawBarRows, LightsPairsOfRowsStripedOrSolid) {
  // A pair starts at every third row, or every second in color mode, as long as that row is below
  // the value. Striped, value 3 lights only rows 0 and 1, as row 3 is not below 3; value 4 adds
  // rows 3 and 4.
  const DrawCase cases[] = {
      {false, 0, {}},
      {false, -5, {}},
      {false, 1, {0, 1}},
      {false, 3, {0, 1}},
      {false, 4, {0, 1, 3, 4}},
      {false, 6, {0, 1, 3, 4}},
      {false, 7, {0, 1, 3, 4, 6, 7}},
      {true, 2, {0, 1}},
      {true, 3, {0, 1, 2, 3}},
      {true, 5, {0, 1, 2, 3, 4, 5}},
  };
  for (const DrawCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "color " << c.colorMode << " value " << c.value);
    BarColumn bar(20);
    bar.state.colorMode = c.colorMode;
    bar.state.colorPen = MakeColor(9, 9, 9);
    // Starting from the color pen shows that striped drawing switches to kBarPen itself.
    SelectPen(bar.surface, bar.state.colorPen);
    DrawBarRows(bar.state, bar.surface, c.value, 0, 1);
    const Color pen = c.colorMode ? bar.state.colorPen : kBarPen;
    EXPECT_EQ(c.litRows, bar.RowsOf(pen));
    // The gaps of the stripes keep what they showed.
    EXPECT_EQ(20u - c.litRows.size(), bar.RowsOf(kMarker).size());
    EXPECT_EQ(pen, bar.surface.pen);
  }
}

TEST(EraseBarRows, ErasesTheRangeAndSelectsTheColorPen) {
  for (bool colorMode : {false, true}) {
    BarColumn bar(120);
    bar.state.colorMode = colorMode;
    bar.state.colorPen = MakeColor(7, 8, 9);
    // The upper row comes first, and both ends are included.
    EraseBarRows(bar.state, bar.surface, 100, 98, 0, 1);
    EXPECT_EQ((std::set<int>{98, 99, 100}), bar.RowsOf(kErasePen));
    EXPECT_EQ(MakeColor(7, 8, 9), bar.surface.pen);
    EraseBarRows(bar.state, bar.surface, 5, 6, 0, 1);  // start above end: nothing
    EXPECT_EQ(3u, bar.RowsOf(kErasePen).size());
  }
}

TEST(BarRows, LightPixelsXToXPlusWidthMinusOne) {
  AnalyzerState state;
  PixelSurface surface;
  ResizeSurface(surface, 30, 5);
  // Laid out by hand here, so that row 0 lands on y = 4.
  state.layout.clientBottom = 5;
  DrawBarRows(state, surface, 1, 10, 4);
  for (int x = 0; x < 30; ++x) {
    const bool lit = x >= 10 && x < 14;
    EXPECT_EQ(lit ? kBarPen : kBlack, PixelAt(surface, x, 4)) << x;
  }
  DrawBarRows(state, surface, 30, 20, 0);  // zero width: no pixels
  EXPECT_EQ(kBlack, PixelAt(surface, 20, 4));
}

TEST(BarRows, RowsBeyondTheSurfaceAreClippedAndLoopsEnd) {
  BarColumn bar(150);
  DrawBarRows(bar.state, bar.surface, 100000, 0, 1);
  EXPECT_EQ(100u, bar.RowsOf(kBarPen).size());  // 150 rows, every third untouched
  EXPECT_EQ(kBarPen, bar.Row(148));
  EXPECT_EQ(kMarker, bar.Row(149));  // row 149 is a gap of the stripes

  const int kMax = std::numeric_limits<int>::max();
  DrawBarRows(bar.state, bar.surface, kMax, 0, 1);
  bar.state.colorMode = true;
  // x + width is beyond the range of int here, so the right edge must not come from a plain int
  // addition.
  DrawBarRows(bar.state, bar.surface, kMax, kMax - 1, kMax);
  EraseBarRows(bar.state, bar.surface, kMax, 0, 0, 1);
  EXPECT_EQ(150u, bar.RowsOf(kErasePen).size());
  EraseBarRows(bar.state, bar.surface, kMax, std::numeric_limits<int>::min(), -kMax, kMax);
}

}  // namespace
}  // namespace kalvestrin
