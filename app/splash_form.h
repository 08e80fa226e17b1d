// TSplashForm: the start-up picture, shown while the windows are built and
// removed on the main window's first activation.
#pragma once

#include <QWidget>

class QLabel;

namespace provendex {

class TSplashForm : public QWidget {
  Q_OBJECT

 public:
  static constexpr QSize kSize{300, 150};

  // No owner: the start-up destroys it.
  TSplashForm();

  // The picture as stored with the program; the About window copies it.
  const QPixmap& Picture() const { return picture_; }

  QLabel* SplashImage = nullptr;

 private:
  QPixmap picture_;
};

}  // namespace provendex
