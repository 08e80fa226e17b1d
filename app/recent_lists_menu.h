// The "Recent Lists" submenu of the File menu: the lists WindowMemory holds,
// newest first, as "&1 path" to "&8 path" with Ctrl+1 to Ctrl+8 (no shortcut
// of the window uses a Ctrl+digit). It sits after Close File, before the
// separator above Exit, and is hidden while it would be empty, so that the
// File menu of a first run is the designed one.
//
// Choosing a list opens it as File > Open does. A list that is no longer
// there is taken out of the menu and the status line says so; nothing else
// is asked or shown. The menu itself never looks at the disk.
#pragma once

#include <QObject>

#include <string>

class QAction;
class QMenu;

namespace provendex {

class TMainForm;
class WindowMemory;

class RecentListsMenu : public QObject {
  Q_OBJECT

 public:
  RecentListsMenu(TMainForm& window, WindowMemory& memory);

  QMenu* Menu() const { return menu_; }
  // The status text shown for a chosen list that is no longer there.
  static std::string GoneText(const std::string& path);

  void OpenRecentList(const std::string& path);

 private:
  void Rebuild();

  TMainForm& window_;
  WindowMemory& memory_;
  QMenu* menu_ = nullptr;
};

}  // namespace provendex
