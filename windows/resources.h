// The pictures and the help document compiled into the program
// (resources/resources.qrc, under the prefix /provendex).
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace provendex {

inline const QString kSplashResource = QStringLiteral(":/provendex/splash.png");
inline const QString kHelpResource = QStringLiteral(":/provendex/help.html");

// Makes the resources reachable. They live in a static library, whose
// registration object the linker leaves out unless something refers to it;
// every function here and both windows call this first. Calling it again
// does nothing.
void RegisterResources();

// The 300 x 150 start-up picture.
QPixmap SplashPicture();

// The program's icon, in the sizes it is stored in.
QIcon ProgramIcon();

}  // namespace provendex
