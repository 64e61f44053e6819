#pragma once

#include <QImage>
#include <QRegion>
#include <QWidget>

#include "analysis/analyzer_state.h"
#include "display/pixel_surface.h"

namespace kalvestrin {

// The bar area: shows the pixel surface that the frames draw on, one surface pixel per logical
// pixel, scaled to device pixels without smoothing. A resize gives a new, black surface of the
// new size.
class BarView : public QWidget {
 public:
  // The bar area of a new window, in logical pixels.
  static constexpr int kInitialWidth = 644;
  static constexpr int kInitialHeight = 131;

  // `state` is read for color mode and must outlive the view.
  explicit BarView(const AnalyzerState& state, QWidget* parent = nullptr);

  PixelSurface& surface() { return surface_; }
  const PixelSurface& surface() const { return surface_; }

  // Shows the areas of the surface whose pixels changed since the last call; called once per
  // frame. This is drawing, not a paint: it never clears the bar area.
  void PresentChanges();

  QSize sizeHint() const override { return {kInitialWidth, kInitialHeight}; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  // A paint asked for by the window system; in color mode it clears the whole bar area first.
  void paintEvent(QPaintEvent* event) override;

 private:
  const AnalyzerState& state_;
  PixelSurface surface_;
  QImage image_;            // shares the surface's pixels
  QRegion presentedSince_;  // what PresentChanges asked to show since the last paint
};

}  // namespace kalvestrin
