#include "resources.h"

// Q_INIT_RESOURCE declares a function and so must stand outside any namespace.
static void RegisterProvendexResources() { Q_INIT_RESOURCE(resources); }

namespace provendex {

void RegisterResources() {
  // Qt ignores a second registration of the same data.
  RegisterProvendexResources();
}

QPixmap SplashPicture() {
  RegisterResources();
  return QPixmap(kSplashResource);
}

QIcon ProgramIcon() {
  RegisterResources();
  QIcon icon;
  icon.addFile(QStringLiteral(":/provendex/provendex-48.png"), QSize(48, 48));
  icon.addFile(QStringLiteral(":/provendex/provendex-256.png"), QSize(256, 256));
  return icon;
}

}  // namespace provendex
