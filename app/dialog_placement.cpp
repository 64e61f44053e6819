#include "app/dialog_placement.h"

#include <QScreen>
#include <algorithm>

namespace kalvestrin {
namespace {

// The decoration around a window, zero before a window manager has reported it.
QMargins FrameOf(const QWidget& window) {
  const QRect client = window.geometry();
  const QRect frame = window.frameGeometry();
  return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
          frame.bottom() - client.bottom()};
}

}  // namespace

QRect PlaceDialogClient(const QRect& wanted, const QMargins& frame, const QRect& available) {
  QRect outer = wanted.marginsAdded(frame);
  // The far edges first, so that the near ones win when the frame does not fit.
  if (outer.right() > available.right()) outer.moveRight(available.right());
  if (outer.bottom() > available.bottom()) outer.moveBottom(available.bottom());
  if (outer.left() < available.left()) outer.moveLeft(available.left());
  if (outer.top() < available.top()) outer.moveTop(available.top());
  return outer.marginsRemoved(frame);
}

void PlaceDialog(QWidget& dialog, const QWidget& ownerClient, QPoint offset) {
  const QWidget& window = *ownerClient.window();
  // A layout parks a widget that it has no room for far outside the window: such a client area
  // counts as standing at the nearest point of the window.
  QPoint origin = ownerClient.mapTo(&window, QPoint(0, 0));
  origin.setX(std::clamp(origin.x(), 0, std::max(0, window.width() - 1)));
  origin.setY(std::clamp(origin.y(), 0, std::max(0, window.height() - 1)));
  const QRect wanted(window.mapToGlobal(origin + offset), dialog.size());
  const QScreen* screen = window.screen();
  const QRect available = screen != nullptr ? screen->availableGeometry() : wanted;
  dialog.setGeometry(PlaceDialogClient(wanted, FrameOf(window), available));
}

}  // namespace kalvestrin
