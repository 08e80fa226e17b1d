// The window's Schedule Checks and Check History dialogs: the units written
// where no user service manager runs and read back, and the records of three
// runs with the reports kept for them.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimeEdit>

#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

#include "check_history_dialog.h"
#include "file_bytes.h"
#include "provendex/run_report.h"
#include "provendex/schedule_units.h"
#include "schedule_checks_dialog.h"
#include "temporary_folder_test.h"

namespace provendex::testing {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for the test's length, and puts it back.
class ScopedVariable {
 public:
  // No value means the variable is removed, which a program can tell from one set to an empty
  // string.
  ScopedVariable(const char* name, const std::optional<std::string>& value) : name_(name) {
    // Copied into a string before the change, because the pointer from getenv may no longer hold
    // after setenv.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) ::setenv(name, value->c_str(), 1);
    else ::unsetenv(name);
  }
  ~ScopedVariable() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive this object; the string literals used here
  // do.
  const char* name_;
  std::optional<std::string> old_;
};

const std::string kList = "900150983cd24fb0d6963f7d28e17f72 : 12/15/26 01:52:44 : a.jpg\r\n";

// The other counts stay fixed, so a run differs only by its time and its number of changed files.
// There is no damaged count in this form.
std::string Record(const std::string& when, int changed) {
  return "# Checked " + when + " by Provendex 1.0.0: 2 files, " + std::to_string(changed) +
         " changed, 0 missing, 0 unreadable, 0 new\r\n";
}

class FixityDialogTest : public TemporaryFolderTest {};

TEST_F(FixityDialogTest, ScheduleChecksWritesTheUnitsAndSaysHowToStartThem) {
  const std::string list = Write("my photos.md5", kList);
  ::mkdir(At("runtime").c_str(), 0700);
  const ScopedVariable config("XDG_CONFIG_HOME", At("config"));
  const ScopedVariable runtime("XDG_RUNTIME_DIR", At("runtime"));
  // Without a bus address, and with an empty runtime folder above, no service manager can be
  // reached. The dialog then has to write the units and tell the person how to go on.
  const ScopedVariable bus("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
  const ScopedVariable path("PATH", fs::path(PROVENDEX_CLI_PATH).parent_path().string() + ":" + std::getenv("PATH"));
  const std::string unit = At("config/systemd/user/" + ScheduleUnitName(list));
  {
    // The block ends this dialog before the next one opens, so the second can know the schedule
    // only from what was written.
    ScheduleChecksDialog dialog(list);
    auto* every = dialog.findChild<QComboBox*>(QStringLiteral("every"));
    every->setCurrentIndex(every->findData(QStringLiteral("week")));
    dialog.findChild<QTimeEdit*>(QStringLiteral("at"))->setTime(QTime(7, 5));
    dialog.findChild<QCheckBox*>(QStringLiteral("notify"))->setChecked(true);
    dialog.findChild<QLineEdit*>(QStringLiteral("mail"))->setText(QStringLiteral("me@example.org"));
    dialog.findChild<QPushButton*>(QStringLiteral("schedule"))->click();
    EXPECT_TRUE(dialog.Outcome().contains(QStringLiteral("no user service manager answered"))) << dialog.Outcome().toStdString();
    // The cron fields for the choices made above: minute 5, hour 7, any day, any month, weekday 1,
    // a Monday.
    EXPECT_TRUE(dialog.Outcome().contains(QStringLiteral("5 7 * * 1 "))) << dialog.Outcome().toStdString();
  }
  ASSERT_TRUE(fs::exists(unit + ".timer"));
  EXPECT_NE(ReadBytes(unit + ".service").find("\"--notify\" \"--mail\" \"me@example.org\""), std::string::npos);
  {
    // Opened again, it shows the schedule the list has.
    ScheduleChecksDialog dialog(list);
    EXPECT_EQ(dialog.findChild<QComboBox*>(QStringLiteral("every"))->currentData().toString(), QStringLiteral("week"));
    EXPECT_EQ(dialog.findChild<QTimeEdit*>(QStringLiteral("at"))->time(), QTime(7, 5));
    EXPECT_TRUE(dialog.findChild<QCheckBox*>(QStringLiteral("notify"))->isChecked());
    // A line break in the address would begin a second mail header, so the whole schedule has to
    // be refused.
    dialog.findChild<QLineEdit*>(QStringLiteral("mail"))->setText(QStringLiteral("me@example.org\nBcc: x@y.z"));
    dialog.findChild<QPushButton*>(QStringLiteral("schedule"))->click();
    EXPECT_TRUE(dialog.Outcome().startsWith(QStringLiteral("Not scheduled:")));
    dialog.findChild<QPushButton*>(QStringLiteral("remove"))->click();
    EXPECT_TRUE(dialog.Outcome().startsWith(QStringLiteral("Removed."))) << dialog.Outcome().toStdString();
  }
  EXPECT_FALSE(fs::exists(unit + ".timer"));
  EXPECT_FALSE(fs::exists(unit + ".service"));
}

TEST_F(FixityDialogTest, CheckHistoryShowsEachRunWithItsReport) {
  const std::string list = Write("photos.md5", kList + Record("2026-12-01T03:00:00Z", 0) +
                                                   Record("2026-12-08T03:00:00Z", 1) + Record("2026-12-15T03:00:00Z", 0));
  // Reports kept for the last two runs only.
  for (const std::time_t ended : {std::time_t(1796698800), std::time_t(1797303600)}) {
    RunFacts facts;
    facts.absoluteList = list;
    // 1796698800 is 2026-12-08T03:00:00Z and 1797303600 is one week, 604800 seconds, later. They
    // must equal the times in the second and third records for the reports to belong to those
    // runs.
    facts.ended = ended;
    facts.json = "{}";
    WrittenReport written;
    std::string error;
    ASSERT_TRUE(WriteRunReport(At("reports"), facts, 100, written, error)) << error;
  }
  CheckHistoryDialog dialog(list, At("reports"));
  QTableWidget* table = dialog.Table();
  ASSERT_EQ(table->rowCount(), 3);
  EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("2026-12-01T03:00:00Z"));
  EXPECT_EQ(table->item(1, 2)->text(), QStringLiteral("1"));
  // The report stands in column 6 while no run has a damaged count. Such a count puts its own
  // column at 3 and moves the report to 7, as the next test shows.
  EXPECT_EQ(table->item(0, 6)->text(), QStringLiteral("-"));
  EXPECT_EQ(table->item(1, 6)->text(), QStringLiteral("open"));
  EXPECT_TRUE(fs::exists(dialog.Records()[2].reportHtml));

  // The run with a problem has its red bar; a history without one has none.
  const auto hasBar = [](QWidget* chart) {
    // The dialog is never shown, so the chart gets a size by hand before it is drawn into an
    // image.
    chart->resize(400, 160);
    // One pixel of exactly this red is enough. The colour must stay that of the chart's bar, or
    // the check on the clean list would pass without testing anything.
    const QImage image = chart->grab().toImage();
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (image.pixelColor(x, y) == QColor(200, 30, 30)) return true;
    return false;
  };
  EXPECT_TRUE(hasBar(dialog.Chart()));
  const std::string clean = Write("clean.md5", kList + Record("2026-12-01T03:00:00Z", 0));
  CheckHistoryDialog cleanDialog(clean, At("reports"));
  EXPECT_FALSE(hasBar(cleanDialog.Chart()));
}

TEST_F(FixityDialogTest, CheckHistoryShowsTheRunThatFoundDamage) {
  // This record has a damaged count between changed and missing, which Record() leaves out, so the
  // list below mixes both forms.
  const std::string damaged =
      "# Checked 2026-12-08T03:00:00Z by Provendex 1.0.0: 2 files, 0 changed, 1 damaged, 0 missing, 0 unreadable, 0 new\r\n";
  const std::string list = Write("photos.md5", kList + Record("2026-12-01T03:00:00Z", 0) + damaged);
  CheckHistoryDialog dialog(list, At("reports"));
  QTableWidget* table = dialog.Table();
  ASSERT_EQ(table->rowCount(), 2);
  ASSERT_EQ(table->columnCount(), 8);
  EXPECT_EQ(table->horizontalHeaderItem(3)->text(), QStringLiteral("Damaged"));
  EXPECT_EQ(table->item(1, 0)->text(), QStringLiteral("2026-12-08T03:00:00Z"));
  EXPECT_EQ(table->item(1, 3)->text(), QStringLiteral("1"));
  // The run whose record has no damaged count shows 0 in that column.
  EXPECT_EQ(table->item(0, 3)->text(), QStringLiteral("0"));
  // No report was written in this test, so even the damaged run has none to open.
  EXPECT_EQ(table->item(1, 7)->text(), QStringLiteral("-"));
}

}  // namespace
}  // namespace provendex::testing
