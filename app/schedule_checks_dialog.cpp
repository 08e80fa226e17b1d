/*
 * Puts one list file on a timed check, or takes it off again, by writing or deleting systemd user
 * units. The unit name that ScheduleUnitName gives for the list ties the steps together: the
 * constructor looks for it among the schedules on disk to prefill the fields, and the two buttons
 * start or stop the timer of that name. Both handlers leave their result in outcome_ and its
 * label, then call ShowRuns so the run times follow the change; only a refused mail address
 * returns earlier.
 */
#include "schedule_checks_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "byte_text.h"
#include "provendex/check_history.h"
#include "provendex/list_bytes.h"
#include "provendex/report_mail.h"
#include "provendex/schedule_manager.h"

namespace provendex {
namespace {

// The provendex-cli the units run: the one installed beside this program,
// else the first on PATH.
std::string CliProgram() {
  QString found = QStandardPaths::findExecutable(QStringLiteral("provendex-cli"),
                                                 {QCoreApplication::applicationDirPath()});
  if (found.isEmpty()) found = QStandardPaths::findExecutable(QStringLiteral("provendex-cli"));
  // Empty when neither search finds it; Schedule then refuses before any unit is written.
  return ToBytes(found);
}

}  // namespace

ScheduleChecksDialog::ScheduleChecksDialog(const std::string& absoluteList, QWidget* parent)
    : QDialog(parent), list_(absoluteList) {
  setWindowTitle(tr("Schedule Checks"));
  setObjectName(QStringLiteral("ScheduleChecksDialog"));
  auto* form = new QFormLayout;
  auto* listLabel = new QLabel(FromBytes(list_));
  listLabel->setTextFormat(Qt::PlainText);
  form->addRow(tr("List:"), listLabel);
  every_ = new QComboBox;
  every_->setObjectName(QStringLiteral("every"));
  // The second argument is the untranslated key: the prefill below finds an entry by it and
  // Schedule parses it back, so it must stay a name that EveryName and EveryNamed share.
  every_->addItem(tr("Every day"), QStringLiteral("day"));
  every_->addItem(tr("Every Monday"), QStringLiteral("week"));
  every_->addItem(tr("On the first of every month"), QStringLiteral("month"));
  form->addRow(tr("How &often:"), every_);
  at_ = new QTimeEdit(QTime(3, 0));
  at_->setObjectName(QStringLiteral("at"));
  at_->setDisplayFormat(QStringLiteral("HH:mm"));
  form->addRow(tr("At &time:"), at_);
  notify_ = new QCheckBox(tr("&Notify me when something is amiss"));
  notify_->setObjectName(QStringLiteral("notify"));
  form->addRow(QString(), notify_);
  mail_ = new QLineEdit;
  mail_->setObjectName(QStringLiteral("mail"));
  mail_->setPlaceholderText(tr("name@example.org (empty: no mail)"));
  form->addRow(tr("&Mail the report to:"), mail_);
  runs_ = new QLabel;
  runs_->setObjectName(QStringLiteral("runs"));
  runs_->setTextFormat(Qt::PlainText);
  form->addRow(tr("Runs:"), runs_);
  outcomeLabel_ = new QLabel;
  outcomeLabel_->setObjectName(QStringLiteral("outcome"));
  outcomeLabel_->setTextFormat(Qt::PlainText);
  outcomeLabel_->setWordWrap(true);
  // The outcome can hold a systemctl command and a crontab line, which the person needs to copy.
  outcomeLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);

  // The schedule the list has already, when there is one.
  const std::string unit = ScheduleUnitName(list_);
  // Without a match the fields keep their defaults: every day, 03:00, no notification, no mail.
  for (const ScheduleOnDisk& onDisk : SchedulesIn(UserUnitFolder())) {
    if (onDisk.unitName != unit) continue;
    every_->setCurrentIndex(every_->findData(QString::fromLatin1(EveryName(onDisk.schedule.every).data())));
    at_->setTime(QTime(onDisk.schedule.at.hour, onDisk.schedule.at.minute));
    notify_->setChecked(onDisk.schedule.notify);
    mail_->setText(QString::fromStdString(onDisk.schedule.mailTo));
  }

  auto* buttons = new QDialogButtonBox;
  QPushButton* schedule = buttons->addButton(tr("&Schedule"), QDialogButtonBox::AcceptRole);
  schedule->setObjectName(QStringLiteral("schedule"));
  QPushButton* remove = buttons->addButton(tr("&Remove Schedule"), QDialogButtonBox::ActionRole);
  remove->setObjectName(QStringLiteral("remove"));
  buttons->addButton(QDialogButtonBox::Close);
  // The box's accepted signal is left unconnected, so Schedule keeps the dialog open and its
  // outcome can be read; only Close, through rejected, ends it.
  connect(schedule, &QPushButton::clicked, this, &ScheduleChecksDialog::Schedule);
  connect(remove, &QPushButton::clicked, this, &ScheduleChecksDialog::Remove);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  // Installing the layout makes the dialog the parent of the widgets created above, which are then
  // deleted with it.
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(outcomeLabel_);
  layout->addWidget(buttons);
  ShowRuns();
}

void ScheduleChecksDialog::ShowRuns() {
  QString text;
  // No value means that the manager gave no answer; an empty next or last within a value means
  // there is no such run, shown as "none".
  if (const auto times = TimerTimesOf(ScheduleUnitName(list_))) {
    text = tr("next %1; last %2")
               .arg(times->next.empty() ? tr("none") : QString::fromStdString(times->next),
                    times->last.empty() ? tr("none") : QString::fromStdString(times->last));
  } else {
    text = tr("not known: no user service manager answered");
  }
  std::string error;
  // The check records are read from the list file itself. A failed read counts as empty text, so
  // it yields no record and its error goes on a line of its own.
  const std::vector<CheckRecord> records = CheckRecordsIn(ReadListBytes(list_, error).value_or(""));
  if (!error.empty()) text += QLatin1Char('\n') + FromBytes(error);
  if (!records.empty()) {
    const CheckRecord& last = records.back();
    text += tr("\nlast check %1: %2 files, %3 problems")
                .arg(QString::fromStdString(last.when))
                .arg(last.files)
                .arg(last.Problems());
  }
  runs_->setText(text);
}

void ScheduleChecksDialog::Schedule() {
  // Trimmed first, so a field of spaces alone counts as no mail.
  const std::string mail = mail_->text().trimmed().toStdString();
  if (!mail.empty() && !IsPlainMailAddress(mail)) {
    outcome_ = tr("Not scheduled: \"%1\" is not one plain mail address (name@example.org).").arg(mail_->text());
    outcomeLabel_->setText(outcome_);
    return;
  }
  // Qualified because inside this class plain Schedule names the member function.
  provendex::Schedule schedule;
  schedule.absoluteList = list_;
  // The result is dereferenced directly, so each key in the combo box must be one that EveryNamed
  // knows.
  schedule.every = *EveryNamed(every_->currentData().toString().toStdString());
  schedule.at = {at_->time().hour(), at_->time().minute()};
  schedule.program = CliProgram();
  schedule.notify = notify_->isChecked();
  schedule.mailTo = mail;
  std::string error;
  // The chain stops at the first obstacle: folder, program, writing the units, starting the timer.
  // The timer comes last because it needs the units on disk.
  if (UserUnitFolder().empty()) {
    outcome_ = tr("Not scheduled: neither XDG_CONFIG_HOME nor HOME is set, so there is no folder for the units.");
  } else if (schedule.program.empty()) {
    outcome_ = tr("Not scheduled: provendex-cli, which the schedule runs, is not installed.");
  } else if (!WriteScheduleUnits(UserUnitFolder(), schedule, error)) {
    outcome_ = tr("Not scheduled: %1").arg(FromBytes(error));
  } else if (const ManagerAnswer started = StartScheduleTimer(ScheduleUnitName(list_)); started.reached) {
    outcome_ = tr("Scheduled.");
  } else {
    // The units stay written here, so the text offers two ways to run them by hand. The started
    // variable from the condition above is still in scope in this branch.
    outcome_ = tr("The units are written in %1, but no user service manager answered (%2). Start them with "
                  "systemctl --user enable --now %3.timer, or add this line to your crontab:\n%4")
                   .arg(FromBytes(UserUnitFolder()), FromBytes(started.error),
                        FromBytes(ScheduleUnitName(list_)), FromBytes(CrontabLine(schedule)));
  }
  outcomeLabel_->setText(outcome_);
  ShowRuns();
}

void ScheduleChecksDialog::Remove() {
  const std::string unit = ScheduleUnitName(list_);
  // Stopped before the unit files go, while the manager can still find the timer by its name.
  const ManagerAnswer stopped = StopScheduleTimer(unit);
  // Preset for the case where the folder is empty: the || then skips RemoveScheduleUnits, which
  // would otherwise supply the error.
  std::string error = "neither XDG_CONFIG_HOME nor HOME is set";
  if (UserUnitFolder().empty() || !RemoveScheduleUnits(UserUnitFolder(), unit, error)) {
    outcome_ = tr("Not removed: %1").arg(FromBytes(error));
  } else if (!stopped.reached) {
    outcome_ = tr("Removed. No user service manager answered (%1): remove the crontab line if you added one.")
                   .arg(FromBytes(stopped.error));
  } else {
    outcome_ = tr("Removed.");
  }
  outcomeLabel_->setText(outcome_);
  ShowRuns();
}

}  // namespace provendex
