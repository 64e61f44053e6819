#include "app/app_icons.h"

#include <QString>
#include <cmath>

#include "resources/resource_ids.h"

namespace kalvestrin {
namespace {

// The window icon's sizes besides 16 and 32, in pixels.
constexpr int kOtherIconSides[] = {22, 24, 48, 64, 128, 256};

QPixmap LoadPicture(int name) { return QPixmap(QStringLiteral(":/icons/%1.png").arg(name)); }

}  // namespace

QPixmap LoadIconResource(int id, qreal devicePixelRatio) {
  if (id != kIdiKalvestrin && id != kIdiSmall) return {};
  QPixmap picture = LoadPicture(id);
  if (devicePixelRatio == 1.0) return picture;
  const int side = static_cast<int>(std::lround(picture.width() * devicePixelRatio));
  picture = picture.scaled(side, side, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  picture.setDevicePixelRatio(devicePixelRatio);
  return picture;
}

QIcon WindowIcon() {
  QIcon icon;
  icon.addPixmap(LoadIconResource(kIdiKalvestrin));
  icon.addPixmap(LoadIconResource(kIdiSmall));
  for (int side : kOtherIconSides) icon.addPixmap(LoadPicture(side));
  return icon;
}

IconLabel::IconLabel(int id, QWidget* parent) : QLabel(parent), id_(id) {
  setPixmap(LoadIconResource(id_));
}

void IconLabel::paintEvent(QPaintEvent* event) {
  // A label smooths a pixmap whose ratio differs from the screen's, so each scale gets its own.
  const qreal ratio = devicePixelRatio();
  if (pixmap().devicePixelRatio() != ratio) setPixmap(LoadIconResource(id_, ratio));
  QLabel::paintEvent(event);
}

}  // namespace kalvestrin
