#pragma once

#include <QDialog>
#include <memory>

#include "resources/dialog_templates.h"

namespace kalvestrin {

// A modal dialog made from a template: the caption, the font, the controls in template order
// (also the tab order) at their places converted from dialog units with the metrics of the
// template's font, a fixed client size, and the focus on the first control with a tab stop.
// The default button and Escape both close it. Its client area is placed relative to the owner's
// client area `ownerClient`, kept on the screen that holds the owner (see PlaceDialog), where the
// window system lets programs place windows.
std::unique_ptr<QDialog> BuildDialog(const DialogTemplate& dialogTemplate, QWidget* owner,
                                     const QWidget* ownerClient);

}  // namespace kalvestrin
