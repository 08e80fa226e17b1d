// File > "Check Bag...": a folder dialog, then the bag in it checked in a
// window of its own (BagCheckWindow). The item is added at the end of the
// File menu, so that no item of the designed menu moves; a dropped folder is
// still digested into the list as before.
#pragma once

#include <QObject>

class QAction;

namespace provendex {

class BagCheckWindow;
class TMainForm;

class BagCheckCommand : public QObject {
  Q_OBJECT

 public:
  explicit BagCheckCommand(TMainForm& window);

  QAction* Action() const { return action_; }
  // The window of the last check, once there was one.
  BagCheckWindow* Window() const { return bagWindow_; }
  // Checks the bag in `folder` in the bag window, shown.
  void CheckFolder(const QString& folder);

 private:
  void ChooseAndCheck();

  TMainForm& window_;
  QAction* action_ = nullptr;
  BagCheckWindow* bagWindow_ = nullptr;
};

}  // namespace provendex
