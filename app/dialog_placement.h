#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QWidget>

namespace kalvestrin {

// The client rectangle, in global pixels, for a dialog that wants its client area at `wanted`:
// moved as little as needed to bring its frame (the client area grown by `frame`, the window
// manager's decoration) inside `available`. A frame larger than `available` keeps its top-left
// corner, and so its title bar, in view.
QRect PlaceDialogClient(const QRect& wanted, const QMargins& frame, const QRect& available);

// Places `dialog`'s client area `offset` pixels from the top-left corner of `ownerClient`, the
// owner's client area, and into the available geometry of the screen that holds the owner's
// window. Sets the client geometry, not the frame's position, so that a window manager's frame
// adds to it; the frame is taken to be as wide as the owner window's own. Call it before the
// dialog is shown; it keeps the dialog's size.
void PlaceDialog(QWidget& dialog, const QWidget& ownerClient, QPoint offset);

}  // namespace kalvestrin
