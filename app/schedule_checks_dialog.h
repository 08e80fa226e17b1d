// List > Schedule Checks...: how often and at what time the current list is
// checked by itself, with a notification and a mail when asked; writes the
// same systemd user units as provendex-cli schedule, and shows the next and
// the last run.
#pragma once

#include <QDialog>

#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTimeEdit;

namespace provendex {

class ScheduleChecksDialog : public QDialog {
  Q_OBJECT

 public:
  // `absoluteList`: the list file the schedule checks.
  ScheduleChecksDialog(const std::string& absoluteList, QWidget* parent = nullptr);

  // What the last Schedule or Remove did, in words; empty before one.
  const QString& Outcome() const { return outcome_; }

 private:
  void Schedule();
  void Remove();
  void ShowRuns();

  std::string list_;
  QComboBox* every_ = nullptr;
  QTimeEdit* at_ = nullptr;
  QCheckBox* notify_ = nullptr;
  QLineEdit* mail_ = nullptr;
  QLabel* runs_ = nullptr;
  QLabel* outcomeLabel_ = nullptr;
  QString outcome_;
};

}  // namespace provendex
