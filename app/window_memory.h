// What the main window remembers from one run to the next: its size and
// place, the folder of the last list opened or saved (where the open and save
// dialogs start), and the lists opened or saved lately, newest first.
//
// It is kept in a QSettings store (on Linux
// $XDG_CONFIG_HOME/provendex/provendex.conf). What it holds is only ever a
// hint: a store that cannot be read, or holds values of another kind (a
// damaged file, one written by a later version), is taken as empty, and
// nothing in it is looked at on the disk at start-up, so a list on a folder
// that is no longer mounted cannot hold the program up. With nothing
// remembered the window opens as designed.
#pragma once

#include <QObject>

#include <memory>
#include <string>
#include <vector>

#include <QSettings>

namespace provendex {

class TMainForm;

class WindowMemory : public QObject {
  Q_OBJECT

 public:
  static constexpr int kMaxRecentLists = 8;

  // The user's own store.
  static std::unique_ptr<QSettings> UserSettings();

  // Puts `window` back where and as large as it was when last closed, all of
  // it on one screen, then follows it: its place is kept when it closes,
  // every list that becomes its current file is remembered, and its dialogs
  // start in StartFolder(). Make it before the window is first shown.
  WindowMemory(TMainForm& window, std::unique_ptr<QSettings> settings);
  ~WindowMemory() override;

  // Newest first, at most kMaxRecentLists, each an absolute path as the
  // system names the file (bytes, not text).
  const std::vector<std::string>& RecentLists() const { return recentLists_; }
  // The remembered folder; empty when there is none.
  const std::string& LastFolder() const { return lastFolder_; }
  // The remembered folder when it is still a folder; else the folder of the
  // window's current list; else the home folder.
  std::string StartFolder() const;

  void RememberList(const std::string& path);
  void ForgetList(const std::string& path);
  void SaveGeometry();

 signals:
  void RecentListsChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Load();
  void StoreLists();
  void Sync();
  void BringOntoScreen();

  TMainForm& window_;
  std::unique_ptr<QSettings> settings_;
  std::vector<std::string> recentLists_;
  std::string lastFolder_;
  std::string lastCurrentFile_;  // the window's current file when last looked at
  bool failureReported_ = false;  // once per run is enough
  // A remembered place was put back; whether all of the window is on a
  // screen is yet to be made sure of, once it is shown and framed.
  bool placePending_ = false;
};

}  // namespace provendex
