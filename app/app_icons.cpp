#include "app/app_icons.h"

#include <QString>

#include "resources/resource_ids.h"

namespace kalvestrin {

QPixmap LoadIconResource(int id) {
  if (id != kIdiKalvestrin && id != kIdiSmall) return {};
  return QPixmap(QStringLiteral(":/icons/%1.png").arg(id));
}

QIcon WindowIcon() {
  QIcon icon;
  icon.addPixmap(LoadIconResource(kIdiKalvestrin));
  icon.addPixmap(LoadIconResource(kIdiSmall));
  return icon;
}

}  // namespace kalvestrin
