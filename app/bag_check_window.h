// The window of File > Check Bag...: the payload files of one bag as lines
// ("OK data/a", "CHANGED data/b"; a tag file only when it failed), a status line with the status text and the
// verdict beside it, as the main window shows them for lists, and at the end
// one information box with the bag's warnings and its faults. The check runs
// on a thread of its own; the window stays responsive meanwhile.
#pragma once

#include <QDialog>

#include <string>
#include <thread>

#include "provendex/bag_check.h"

class QListWidget;
class QMessageBox;

namespace provendex {

class ElidingLabel;

class BagCheckWindow : public QDialog {
  Q_OBJECT

 public:
  explicit BagCheckWindow(QWidget* parent = nullptr);
  // Waits for a check still running.
  ~BagCheckWindow() override;

  // Checks the bag in `folder` and shows it; a check already running is
  // waited for first.
  void Check(const std::string& folder);

  QListWidget* Lines = nullptr;
  ElidingLabel* StatusText = nullptr;
  ElidingLabel* VerdictText = nullptr;
  // The box of warnings and faults, once a check that had any ended.
  QMessageBox* NotesBox = nullptr;

  // A finding as its line: "CHANGED data/b".
  static QString LineOf(const BagFinding& finding);
  // The warnings and the bag's faults, one a line; empty when there are none.
  static QString NotesOf(const BagCheckReport& report);

 signals:
  void CheckEnded();

 private:
  void Show(const BagCheckReport& report);

  std::thread worker_;
};

}  // namespace provendex
