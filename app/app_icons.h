#pragma once

#include <QIcon>
#include <QLabel>
#include <QPixmap>

namespace kalvestrin {

// Icon resource 107 (32 x 32) or 108 (16 x 16) for a display of `devicePixelRatio` device
// pixels to a logical one: the 16-color picture enlarged to the display's pixels by taking the
// nearest pixel, never smoothed, with that ratio set, so that it still covers 32 or 16 logical
// pixels. A null pixmap for any other number.
QPixmap LoadIconResource(int id, qreal devicePixelRatio = 1.0);

// The window icon: 107, 108 and the pictures at the other sizes that launchers use (22, 24, 48,
// 64, 128 and 256 pixels), so that a display scale above 1 finds a larger picture.
QIcon WindowIcon();

// Shows icon resource `id` at the icon's own size, pixel for pixel at the display scale of the
// screen that it is on.
class IconLabel : public QLabel {
  Q_OBJECT

 public:
  IconLabel(int id, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int id_;
};

}  // namespace kalvestrin
