#include "app/bar_view.h"

#include <QPaintEvent>
#include <QPainter>

#include "app/changed_region.h"
#include "display/color_mode.h"

namespace kalvestrin {

BarView::BarView(const AnalyzerState& state, QWidget* parent) : QWidget(parent), state_(state) {
  // Every pixel comes from the surface: Qt need not clear anything first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  resize(kInitialWidth, kInitialHeight);
  ResizeSurface(surface_, kInitialWidth, kInitialHeight);
  image_ = QImage(reinterpret_cast<const uchar*>(surface_.pixels.data()), surface_.width,
                  surface_.height, surface_.width * int{sizeof(Color)}, QImage::Format_RGB32);
}

void BarView::PresentChanges() {
  const QRegion changed = ChangedRegion(TakeDirtyRects(surface_));
  if (changed.isEmpty()) return;
  presentedSince_ += changed;
  // At once: a posted update would wake the event loop a second time in every frame.
  repaint(changed);
}

void BarView::resizeEvent(QResizeEvent*) {
  if (width() == surface_.width && height() == surface_.height) return;
  ResizeSurface(surface_, width(), height());
  image_ = QImage(reinterpret_cast<const uchar*>(surface_.pixels.data()), surface_.width,
                  surface_.height, surface_.width * int{sizeof(Color)}, QImage::Format_RGB32);
}

void BarView::paintEvent(QPaintEvent* event) {
  // Any part that no frame asked for comes from the window system.
  const bool systemPaint = !(event->region() - presentedSince_).isEmpty();
  presentedSince_ = QRegion();
  if (systemPaint && state_.colorMode) {
    // The surface stays wholly dirty, so the next frame shows the rest of the cleared area.
    ClearBarArea(surface_);
  }
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  const QRect pictureRect(0, 0, surface_.width, surface_.height);
  // Rectangle by rectangle: each is a plain copy, where the whole region would be blended
  // span by span through its clip.
  for (const QRect& area : event->region()) {
    const QRect shown = area & pictureRect;
    if (shown != area) painter.fillRect(area, Qt::black);
    if (!shown.isEmpty()) painter.drawImage(shown, image_, shown);
  }
}

}  // namespace kalvestrin
