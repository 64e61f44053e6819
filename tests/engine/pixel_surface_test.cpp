#include "display/pixel_surface.h"

#include <gtest/gtest.h>

#include "tests/engine/engine_fixture.h"

namespace kalvestrin {
namespace {

constexpr Color kRed = MakeColor(255, 0, 0);

TEST(PixelSurface, ResizeGivesABlackWhollyDirtyPictureWithinTheSideLimit) {
  PixelSurface s;
  ResizeSurface(s, 5, 3);
  EXPECT_EQ(15u, s.pixels.size());
  for (Color c : s.pixels) EXPECT_EQ(kBlack, c);
  const SurfaceRect d = testing::TakeDirtyBox(s);
  EXPECT_EQ(5, d.right);
  EXPECT_EQ(3, d.bottom);
  EXPECT_TRUE(IsEmpty(testing::TakeDirtyBox(s)));
  ResizeSurface(s, -4, kMaxSurfaceSide + 1);
  EXPECT_EQ(0, s.width);
  EXPECT_EQ(kMaxSurfaceSide, s.height);
  EXPECT_TRUE(s.pixels.empty());
}

TEST(PixelSurface, RowsAndFillsAreClippedAndMarkOnlyWhatChanged) {
  PixelSurface s;
  ResizeSurface(s, 10, 4);
  testing::TakeDirtyBox(s);
  SelectPen(s, kRed);
  DrawRow(s, -3, 1, 5);   // pixels -3 to 1, of which 0 and 1 are on the picture
  DrawRow(s, 8, 2, 100);  // 8 and 9
  DrawRow(s, 0, 4, 10);   // below the picture
  DrawRow(s, 0, -1, 10);  // above it
  EXPECT_EQ(kRed, PixelAt(s, 0, 1));
  EXPECT_EQ(kRed, PixelAt(s, 1, 1));
  EXPECT_EQ(kBlack, PixelAt(s, 2, 1));
  EXPECT_EQ(kRed, PixelAt(s, 9, 2));
  EXPECT_EQ(kBlack, PixelAt(s, 7, 2));
  const SurfaceRect d = testing::TakeDirtyBox(s);
  EXPECT_EQ(0, d.left);
  EXPECT_EQ(1, d.top);
  EXPECT_EQ(10, d.right);
  EXPECT_EQ(3, d.bottom);

  FillRect(s, {-5, 3, 3, 99}, kRed);
  EXPECT_EQ(kRed, PixelAt(s, 2, 3));
  EXPECT_EQ(kBlack, PixelAt(s, 3, 3));
  const SurfaceRect f = testing::TakeDirtyBox(s);
  EXPECT_EQ(0, f.left);
  EXPECT_EQ(3, f.top);
  EXPECT_EQ(3, f.right);
  EXPECT_EQ(4, f.bottom);
  EXPECT_EQ(0u, PixelAt(s, 10, 0));
}

}  // namespace
}  // namespace kalvestrin

namespace kalvestrin {
namespace {

TEST(PixelSurface, OnlyRowsThatChangeColorAreMarkedOneAreaABar) {
  PixelSurface s;
  ResizeSurface(s, 100, 50);
  TakeDirtyRects(s);
  SelectPen(s, kRed);
  for (int y = 40; y >= 30; y -= 3) {  // a striped bar, drawn upward
    DrawRow(s, 10, y, 5);
    DrawRow(s, 10, y - 1, 5);
  }
  DrawRow(s, 60, 49, 5);  // another bar
  DirtyRects d = TakeDirtyRects(s);
  ASSERT_EQ(2, d.count);
  EXPECT_EQ(10, d.rects[0].left);
  EXPECT_EQ(15, d.rects[0].right);
  EXPECT_EQ(30, d.rects[0].top);
  EXPECT_EQ(41, d.rects[0].bottom);
  EXPECT_EQ(60, d.rects[1].left);

  DrawRow(s, 10, 40, 5);  // drawn again in its own color: no change
  EXPECT_TRUE(IsEmpty(TakeDirtyRects(s)));

  // More separate areas than are kept: the last one grows to hold the rest.
  for (int x = 0; x < 100; ++x) DrawRow(s, x, 0, 1);
  d = TakeDirtyRects(s);
  ASSERT_EQ(kMaxDirtyRects, d.count);
  EXPECT_EQ(kMaxDirtyRects - 1, d.rects[kMaxDirtyRects - 1].left);
  EXPECT_EQ(100, d.rects[kMaxDirtyRects - 1].right);
}

}  // namespace
}  // namespace kalvestrin
