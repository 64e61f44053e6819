/*
 * Sets one environment variable; an exported value, even an empty one, stays.
 */
#include "app/platform_defaults.h"

#include <QByteArray>
#include <QtGlobal>

namespace kalvestrin {

void ApplyPlatformDefaults() {
  if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) qputenv("QT_XCB_NO_MITSHM", QByteArray("1"));
}

}  // namespace kalvestrin
