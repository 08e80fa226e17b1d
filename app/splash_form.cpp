/*
 * Shows the stored picture in a frameless window that stays on top, centred on the primary
 * screen's available area.
 */
#include "splash_form.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include "resources.h"

namespace provendex {

TSplashForm::TSplashForm()
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      picture_(SplashPicture()) {
  setObjectName(QStringLiteral("SplashForm"));
  setFixedSize(kSize);
  SplashImage = new QLabel(this);
  SplashImage->setObjectName(QStringLiteral("SplashImage"));
  SplashImage->setGeometry(rect());
  SplashImage->setScaledContents(true);  // stretched to the image's size
  SplashImage->setPixmap(picture_);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect available = screen->availableGeometry();
    // An available area of 1920 by 1080 at the origin gives (959, 539) minus (149, 74), so (810,
    // 465).
    move(available.center() - rect().center());
  }
}

}  // namespace provendex
