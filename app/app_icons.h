#pragma once

#include <QIcon>
#include <QPixmap>

namespace kalvestrin {

// Icon resource 107 (32 x 32) or 108 (16 x 16); a null pixmap for any other number.
QPixmap LoadIconResource(int id);

// The window icon: 107 as the large and 108 as the small size.
QIcon WindowIcon();

}  // namespace kalvestrin
