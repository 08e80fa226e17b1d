// Checks that run themselves, end to end: check --log with its reports, a
// notification on a private session bus, mail through a sendmail on PATH,
// history after three runs, and schedule where no user service manager runs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "provendex/schedule_units.h"
#include "shell.h"
#include "temporary_folder_test.h"
#include "text_lines.h"

namespace provendex::testing {
namespace {

namespace fs = std::filesystem;

struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

class CliScheduleTest : public TemporaryFolderTest {
 protected:
  void SetUp() override {
    TemporaryFolderTest::SetUp();
    ::mkdir(At("home").c_str(), 0700);
    ::mkdir(At("runtime").c_str(), 0700);
    Write("photos/a.jpg", "abc");
    Write("photos/b.jpg", "xyz");
    ASSERT_EQ(Run({"record", "photos"}).status, 0);
  }

  // Runs `command` (shell words, already quoted) in the folder, with a home
  // and runtime folder of its own and no session bus or user manager to
  // reach, and not inside a systemd unit, so that what the person has never
  // leaks in.
  ToolRun Shell(const std::string& command) {
    const std::string out = At("run.out"), err = At("run.err");
    const std::string line = "cd " + Quoted(root_) + " && env -u DBUS_SESSION_BUS_ADDRESS -u INVOCATION_ID -u XDG_CONFIG_HOME -u " +
                             "XDG_STATE_HOME HOME=" + Quoted(At("home")) + " XDG_RUNTIME_DIR=" + Quoted(At("runtime")) +
                             " " + command + " >" + Quoted(out) + " 2>" + Quoted(err) + " </dev/null";
    const int raw = std::system(line.c_str());
    ToolRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadBytes(out), ReadBytes(err)};
    ::unlink(out.c_str());
    ::unlink(err.c_str());
    return run;
  }
  ToolRun Run(const std::vector<std::string>& arguments, const std::string& before = {}) {
    std::string command = before + Quoted(PROVENDEX_CLI_PATH);
    for (const std::string& argument : arguments) command += " " + Quoted(argument);
    return Shell(command);
  }

  std::vector<std::string> FilesIn(const std::string& folder) const {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  // A copy of provendex-cli in tool/, beside which it looks for the desktop
  // program first; with `withWindow`, a stand-in for that program there,
  // which writes its arguments, and whether it leads a session of its own,
  // into the FIFO window.fifo: it is not waited for.
  std::string ToolCopy(bool withWindow) {
    ::mkdir(At("tool").c_str(), 0755);
    fs::copy_file(PROVENDEX_CLI_PATH, At("tool/provendex-cli"));
    if (withWindow) {
      EXPECT_EQ(::mkfifo(At("window.fifo").c_str(), 0600), 0);
      StandIn("tool/provendex", "window.fifo", "if [ \"$(cut -d' ' -f6 /proc/$$/stat)\" = $$ ]; then echo own session; fi");
    }
    return At("tool/provendex-cli");
  }
  // An executable script at `relative` that writes its arguments, then what
  // `more` prints, into `output`.
  void StandIn(const std::string& relative, const std::string& output, const std::string& more = "true") {
    Write(relative, "#!/bin/sh\n{ printf '%s\\n' \"$@\"; " + more + "; } >" + Quoted(At(output)) + "\n");
    ::chmod(At(relative).c_str(), 0755);
  }
  // What the stand-in window wrote, read once it writes (given up after 30 seconds).
  std::string WindowArguments() { return Shell("timeout 30 cat window.fifo").out; }

  // `tool` check --log --notify of `lists`, with a notification server on a
  // private session bus that offers actions and gives `answers`.
  ToolRun NotifiedCheck(const std::string& answers, const std::string& tool, const std::string& lists,
                        const std::string& before = {}) {
    return Shell(before + "dbus-run-session -- " + Quoted(PROVENDEX_NOTIFICATION_SERVER) + " --answers " + answers +
                 " notes.txt -- " + Quoted(tool) + " check --log --notify --report reports " + lists);
  }

  // A sendmail on PATH that keeps its arguments and what it was given, and
  // ends with `status`.
  std::string FakeSendmail(int status) {
    Write("bin/sendmail", "#!/bin/sh\nprintf '%s\\n' \"$@\" > " + Quoted(At("mail.args")) + "\ncat > " +
                              Quoted(At("mail.txt")) + "\nexit " + std::to_string(status) + "\n");
    ::chmod(At("bin/sendmail").c_str(), 0755);
    return "PATH=" + Quoted(At("bin")) + ":\"$PATH\" ";
  }
};

TEST_F(CliScheduleTest, CheckLogAppendsOnlyTheRecordAndKeepsBothReports) {
  const std::string before = ReadBytes(At("photos.md5"));
  Write("photos/b.jpg", "changed");
  ::unlink(At("photos/a.jpg").c_str());
  const ToolRun run = Run({"check", "--log", "--report", "reports", "photos.md5"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.out, "CHANGED photos/b.jpg\nMISSING photos/a.jpg\n");
  // Every entry as it was, the record after them: tomorrow's check still sees the change.
  const std::string after = ReadBytes(At("photos.md5"));
  ASSERT_EQ(after.compare(0, before.size(), before), 0) << after;
  const std::vector<std::string> added = SplitLines(after.substr(before.size()));
  ASSERT_EQ(added.size(), 1u) << after;
  EXPECT_TRUE(added[0].starts_with("# Checked ")) << added[0];
  EXPECT_TRUE(added[0].ends_with(": 2 files, 1 changed, 1 missing, 0 unreadable, 0 new\r")) << added[0];
  EXPECT_EQ(Run({"check", "photos.md5"}).status, 1);

  const std::vector<std::string> reports = FilesIn(At("reports"));
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_TRUE(reports[0].starts_with("photos.md5-") && reports[0].ends_with(".html")) << reports[0];
  EXPECT_EQ(reports[1], reports[0].substr(0, reports[0].size() - 5) + ".json");
  const std::string json = ReadBytes(At("reports/" + reports[1]));
  for (const char* key : {"\"changed\": [\"photos/b.jpg\"]", "\"missing\": [\"photos/a.jpg\"]", "\"started\": \"",
                          "\"ended\": \"", "\"host\": \"", "\"version\": \""}) {
    EXPECT_NE(json.find(key), std::string::npos) << key << "\n" << json;
  }
  // The page names the file with the digest recorded and the one it has now (md5sum's word for both).
  const std::string html = ReadBytes(At("reports/" + reports[0]));
  Write("old-b.jpg", "xyz");
  EXPECT_NE(html.find(Md5sumOf(At("old-b.jpg"))), std::string::npos) << html;
  EXPECT_NE(html.find(Md5sumOf(At("photos/b.jpg"))), std::string::npos) << html;
  EXPECT_NE(html.find("2 files checked: 1 changed, 1 missing"), std::string::npos);
}

// A damaged file in the reports: its size now (a list records none, and a
// file cut short is damage too), beside its digests and times.
TEST_F(CliScheduleTest, TheReportsSayTheSizeOfADamagedFile) {
  // Cut short, its time put back before the recording.
  ASSERT_EQ(Shell("truncate -s 1 photos/b.jpg && touch -d '2001-01-01T00:00:00Z' photos/b.jpg").status, 0);
  const ToolRun run = Run({"check", "--log", "--report", "reports", "photos.md5"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.out, "DAMAGED photos/b.jpg\n");
  const std::vector<std::string> reports = FilesIn(At("reports"));
  ASSERT_EQ(reports.size(), 2u);
  const std::string json = ReadBytes(At("reports/" + reports[1]));
  EXPECT_NE(json.find("\"damaged\": [\"photos/b.jpg\"]"), std::string::npos) << json;
  EXPECT_NE(json.find("\"damaged_details\": {\"photos/b.jpg\": {\"size\": 1, \"modified\": \"2001-01-01T00:00:00Z\", "
                      "\"recorded\": \""),
            std::string::npos)
      << json;
  const std::string html = ReadBytes(At("reports/" + reports[0]));
  EXPECT_NE(html.find("<td>2001-01-01T00:00:00Z</td><td>1 byte</td>"), std::string::npos) << html;
  Write("cut.jpg", "x");
  EXPECT_NE(html.find(Md5sumOf(At("cut.jpg"))), std::string::npos) << "the digest it has now\n" << html;
}

TEST_F(CliScheduleTest, TheReportsGoToTheStateFolderByDefault) {
  EXPECT_EQ(Run({"check", "--log", "photos.md5"}).status, 0);
  EXPECT_EQ(FilesIn(At("home/.local/state/provendex/reports")).size(), 2u);
}

TEST_F(CliScheduleTest, HistoryShowsTheRecordsOfThreeRunsOldestFirstWithTheirReports) {
  EXPECT_EQ(Run({"check", "--log", "--report", "reports", "photos.md5"}).status, 0);
  Write("photos/b.jpg", "changed");
  EXPECT_EQ(Run({"check", "--log", "--report", "reports", "photos.md5"}).status, 1);
  ::unlink(At("photos/a.jpg").c_str());
  EXPECT_EQ(Run({"check", "--log", "--report", "reports", "--keep", "2", "photos.md5"}).status, 1);
  // --keep 2: the first run's report is gone, its record stays.
  EXPECT_EQ(FilesIn(At("reports")).size(), 4u);

  const ToolRun table = Run({"history", "--report", "reports", "photos.md5"});
  EXPECT_EQ(table.status, 0) << table.err;
  const std::vector<std::string> rows = SplitLines(table.out);
  ASSERT_EQ(rows.size(), 5u) << table.out;
  EXPECT_EQ(rows[0], "photos.md5");
  EXPECT_TRUE(rows[1].starts_with("Checked (UTC)")) << rows[1];
  const std::string counts[] = {"2           0        0        0           0       -",
                                "2           1        0        0           0       reports/photos.md5-",
                                "2           1        1        0           0       reports/photos.md5-"};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(rows[2 + i].substr(22, counts[i].size()), counts[i]) << rows[2 + i];
  EXPECT_LE(rows[2].substr(0, 20), rows[3].substr(0, 20));
  EXPECT_LE(rows[3].substr(0, 20), rows[4].substr(0, 20));

  const ToolRun json = Run({"history", "--json", "--report", "reports", "photos.md5"});
  EXPECT_EQ(json.status, 0);
  EXPECT_TRUE(json.out.starts_with("{\"list\": \"photos.md5\", \"checks\": [{\"checked\": \"")) << json.out;
  std::size_t htmlReports = 0;
  for (std::size_t at = 0; (at = json.out.find("\"report_html\": \"reports/", at)) != std::string::npos; ++at) {
    ++htmlReports;
  }
  EXPECT_EQ(htmlReports, 2u) << json.out;
  for (const std::string& row : SplitLines(json.out)) {
    const std::size_t path = row.find("\"report_html\": \"");
    if (path != std::string::npos) EXPECT_TRUE(fs::exists(At(row.substr(path + 16, row.find('"', path + 16) - path - 16))));
  }
}

TEST_F(CliScheduleTest, AReportFolderThatCannotBeWrittenStillLeavesTheRecord) {
  Write("not-a-folder", "x");
  const ToolRun run = Run({"check", "--log", "--report", "not-a-folder/reports", "photos.md5"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("cannot make report folder not-a-folder/reports"), std::string::npos) << run.err;
  EXPECT_NE(ReadBytes(At("photos.md5")).find("# Checked "), std::string::npos);
}

TEST_F(CliScheduleTest, AListThatCannotBeWrittenIsToldAndTheReportStillKept) {
  // No write bit for anyone: write-protected for root too.
  ::chmod(At("photos.md5").c_str(), 0444);
  const std::string before = ReadBytes(At("photos.md5"));
  const ToolRun run = Run({"check", "--log", "--report", "reports", "photos.md5"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("cannot add the check record to "), std::string::npos) << run.err;
  EXPECT_EQ(ReadBytes(At("photos.md5")), before);
  EXPECT_EQ(FilesIn(At("reports")).size(), 2u);
}

TEST_F(CliScheduleTest, AListGoneWhenTheRunStartsWritesNothing) {
  ::rename(At("photos.md5").c_str(), At("elsewhere.md5").c_str());
  const ToolRun run = Run({"check", "--log", "--report", "reports", "photos.md5"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("cannot open list photos.md5"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(At("reports")));
  EXPECT_FALSE(fs::exists(At("photos.md5")));
}

TEST_F(CliScheduleTest, OptionsOfLogAreRefusedWhereTheyCannotWork) {
  const struct {
    std::vector<std::string> arguments;
    const char* said;
  } cases[] = {
      {{"check", "--log", "--update", "photos.md5"}, "does not go with --update"},
      {{"check", "--report", "r", "photos.md5"}, "go with --log"},
      {{"check", "--log", "--keep", "0", "photos.md5"}, "--keep takes a whole number"},
      {{"check", "--log", "--keep", "2x", "photos.md5"}, "--keep takes a whole number"},
      {{"check", "--log", "--mail", "me@example.org\nBcc: x@y.z", "photos.md5"}, "one plain mail address"},
  };
  const std::string before = ReadBytes(At("photos.md5"));
  for (const auto& c : cases) {
    const ToolRun run = Run(c.arguments);
    EXPECT_EQ(run.status, 2) << c.said;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
  }
  EXPECT_EQ(ReadBytes(At("photos.md5")), before);
}

TEST_F(CliScheduleTest, ANotificationIsSeenByTheServerOnThePrivateBus) {
  Write("photos/b.jpg", "changed");
  const ToolRun run = Shell("dbus-run-session -- " + Quoted(PROVENDEX_NOTIFICATION_SERVER) + " " +
                            Quoted(At("notes.txt")) + " -- " + Quoted(PROVENDEX_CLI_PATH) +
                            " check --log --notify --report reports photos.md5");
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(ReadBytes(At("notes.txt")), "app: Provendex\nsummary: photos.md5: 1 changed\nbody: photos/b.jpg\n"
                                        "desktop-entry: org.provendex.Provendex\n---\n");
}

TEST_F(CliScheduleTest, AListThatCannotBeReachedIsNotifiedToo) {
  ::rename(At("photos.md5").c_str(), At("elsewhere.md5").c_str());
  const ToolRun run = Shell("dbus-run-session -- " + Quoted(PROVENDEX_NOTIFICATION_SERVER) + " " +
                            Quoted(At("notes.txt")) + " -- " + Quoted(PROVENDEX_CLI_PATH) +
                            " check --log --notify --report reports photos.md5");
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_TRUE(ReadBytes(At("notes.txt")).starts_with("app: Provendex\nsummary: photos.md5: could not be checked\n"
                                                     "body: cannot open list photos.md5: "))
      << ReadBytes(At("notes.txt"));
  EXPECT_FALSE(fs::exists(At("reports")));
}

TEST_F(CliScheduleTest, ACollectionThatCannotBeReachedIsNotified) {
  // The disk's folder empty, as a mount point without its disk.
  ::unlink(At("photos/a.jpg").c_str());
  ::unlink(At("photos/b.jpg").c_str());
  const ToolRun run = Shell("dbus-run-session -- " + Quoted(PROVENDEX_NOTIFICATION_SERVER) + " " +
                            Quoted(At("notes.txt")) + " -- " + Quoted(PROVENDEX_CLI_PATH) +
                            " check --log --notify --report reports photos.md5");
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_EQ(ReadBytes(At("notes.txt")),
            "app: Provendex\nsummary: photos.md5: could not be checked\nbody: photos.md5: the collection at " +
                At("photos") + " could not be reached (is the disk mounted?)\ndesktop-entry: org.provendex.Provendex\n---\n");
}

// Clicked, the notification opens the window on its list with only the
// problems shown; the run's output and exit status are what they were.
TEST_F(CliScheduleTest, TheNotificationsActionOpensTheWindowOnTheList) {
  Write("photos/b.jpg", "changed");
  Write("more/c.jpg", "abc");
  Write("more/d.jpg", "def");
  ASSERT_EQ(Run({"record", "more"}).status, 0);
  ::unlink(At("more/c.jpg").c_str());
  const std::string tool = ToolCopy(/*withWindow=*/true);
  // systemd-run is waited for: it writes into a plain file.
  StandIn("bin/systemd-run", "systemd-run.args");
  const std::string window = At("tool/provendex");
  const struct {
    const char* answers;
    const char* lists;
    std::string before;
    std::string arguments;  // of the window, or of systemd-run
  } cases[] = {
      // The notification itself clicked: the window in a session of its own.
      {"click", "photos.md5", "", "--show-problems\n" + At("photos.md5") + "\nown session\n"},
      // The first closed, the second's button: only the second list opens.
      {"close,button", "photos.md5 more.md5", "", "--show-problems\n" + At("more.md5") + "\nown session\n"},
      // Inside a systemd unit the window runs as a unit of its own, which
      // the end of the check's service does not end.
      {"click", "photos.md5", "INVOCATION_ID=0123 PATH=" + Quoted(At("bin")) + ":\"$PATH\" ",
       "--user\n--collect\n--quiet\n--service-type=exec\n--\n" + window + "\n--show-problems\n" + At("photos.md5") + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answers + std::string(" ") + c.before);
    const ToolRun run = NotifiedCheck(c.answers, tool, c.lists, c.before);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.out.find("CHANGED photos/b.jpg\n"), std::string::npos) << run.out;
    EXPECT_EQ(c.before.empty() ? WindowArguments() : ReadBytes(At("systemd-run.args")), c.arguments);
    EXPECT_EQ(run.err.find("cannot open the window"), std::string::npos) << run.err;
    const std::string notes = ReadBytes(At("notes.txt"));
    EXPECT_NE(notes.find("body: photos/b.jpg\nactions: default Open open Open\ndesktop-entry: org.provendex.Provendex\n"),
              std::string::npos) << notes;
    EXPECT_EQ(notes.find("replaces:"), std::string::npos) << notes;
    ::unlink(At("notes.txt").c_str());
  }
}

// A notification closed ends the wait at once (were it waited out, its
// action would be taken back by a notification in its place), and nothing opens.
TEST_F(CliScheduleTest, ANotificationClosedEndsTheWaitAndOpensNothing) {
  Write("photos/b.jpg", "changed");
  const ToolRun run = NotifiedCheck("close", ToolCopy(/*withWindow=*/false), "photos.md5", "PATH=/usr/bin:/bin ");
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.err.find("cannot open the window"), std::string::npos) << run.err;
  const std::string notes = ReadBytes(At("notes.txt"));
  EXPECT_NE(notes.find("actions: default Open open Open\n"), std::string::npos) << notes;
  EXPECT_EQ(notes.find("replaces:"), std::string::npos) << notes;
}

TEST_F(CliScheduleTest, AWindowThatCannotBeStartedIsToldAndTheStatusStays) {
  if (fs::exists("/usr/bin/provendex") || fs::exists("/bin/provendex")) GTEST_SKIP() << "a desktop program is installed";
  Write("photos/b.jpg", "changed");
  const ToolRun run = NotifiedCheck("click", ToolCopy(/*withWindow=*/false), "photos.md5", "PATH=/usr/bin:/bin ");
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("provendex-cli: cannot open the window on " + At("photos.md5") + ": there is no provendex in " +
                         At("tool") + " nor on PATH\n"),
            std::string::npos)
      << run.err;
}

TEST_F(CliScheduleTest, TwoRunsOnOneListAtOnceEachLeaveTheirRecord) {
  // Two timers on one list: the writers' lock makes them take turns, so
  // neither appends over the other's copy of the list.
  const std::string one = Quoted(PROVENDEX_CLI_PATH) + " check --log --report reports photos.md5";
  const ToolRun run = Shell("sh -c " + Quoted(one + " & " + one + " & wait"));
  EXPECT_EQ(run.status, 0) << run.err;
  // Each run's summary; the one that waited may say so first.
  std::size_t summaries = 0;
  for (const std::string& line : SplitLines(run.err)) {
    if (line == "photos.md5: 2 files checked: all unchanged") ++summaries;
    else EXPECT_TRUE(line.ends_with("photos.md5 is being written by another process; waiting for it to finish.")) << line;
  }
  EXPECT_EQ(summaries, 2u) << run.err;
  std::size_t records = 0;
  for (const std::string& line : SplitLines(ReadBytes(At("photos.md5")))) records += line.starts_with("# Checked ");
  EXPECT_EQ(records, 2u);
  EXPECT_EQ(FilesIn(At("reports")).size(), 4u);
}

TEST_F(CliScheduleTest, WithoutANotificationServiceTheRunStillCounts) {
  Write("photos/b.jpg", "changed");
  const ToolRun run =
      Shell("dbus-run-session -- " + Quoted(PROVENDEX_CLI_PATH) + " check --log --notify --report reports photos.md5");
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("provendex-cli: no desktop notification: "), std::string::npos) << run.err;
  EXPECT_NE(ReadBytes(At("photos.md5")).find("# Checked "), std::string::npos);
  EXPECT_EQ(FilesIn(At("reports")).size(), 2u);
}

TEST_F(CliScheduleTest, TheReportIsMailedWithThePageAttached) {
  Write("photos/b.jpg", "changed");
  const ToolRun run = Run({"check", "--log", "--report", "reports", "--mail", "me@example.org", "photos.md5"},
                          FakeSendmail(0));
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(ReadBytes(At("mail.args")), "-t\n-i\n");
  const std::string mail = ReadBytes(At("mail.txt"));
  EXPECT_TRUE(mail.starts_with("To: me@example.org\nSubject: photos.md5: 2 files checked: 1 changed\n")) << mail;
  const std::size_t attachment = mail.find("Content-Disposition: attachment; filename=\"photos.md5-report.html\"\n\n");
  ASSERT_NE(attachment, std::string::npos) << mail;
  const std::size_t start = mail.find("\n\n", attachment) + 2;
  Write("attachment.b64", mail.substr(start, mail.find("--", start) - start));
  const std::string page = Shell("base64 -d attachment.b64").out;
  const std::string kept = ReadBytes(At("reports/" + FilesIn(At("reports"))[0]));
  EXPECT_EQ(page, kept);
}

TEST_F(CliScheduleTest, AMailThatCannotBeSentIsToldAndCounts) {
  const ToolRun run = Run({"check", "--log", "--report", "reports", "--mail", "me@example.org", "photos.md5"},
                          FakeSendmail(75));
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("did not send the report to me@example.org (exit status 75)"), std::string::npos) << run.err;
}

TEST_F(CliScheduleTest, HistoryShowsTheRunThatFoundDamage) {
  // Bytes changed under a time before the recording: damage, which the
  // record names in a count of its own.
  Write("photos/a.jpg", "abd");
  fs::last_write_time(At("photos/a.jpg"), fs::file_time_type::clock::now() - std::chrono::hours(24 * 400));
  EXPECT_EQ(Run({"check", "--log", "--report", "reports", "photos.md5"}).status, 1);

  const ToolRun table = Run({"history", "--report", "reports", "photos.md5"});
  EXPECT_EQ(table.status, 0) << table.err;
  const std::vector<std::string> rows = SplitLines(table.out);
  ASSERT_EQ(rows.size(), 3u) << table.out;
  EXPECT_TRUE(rows[1].starts_with("Checked (UTC)         Files       Changed  Damaged  Missing")) << rows[1];
  // Files, Changed, Damaged and Missing.
  EXPECT_EQ(rows[2].substr(22, 39), "2           0        1        0        ") << rows[2];
  const ToolRun json = Run({"history", "--json", "photos.md5"});
  EXPECT_NE(json.out.find("\"changed\": 0, \"damaged\": 1, \"missing\": 0"), std::string::npos) << json.out;
}

TEST_F(CliScheduleTest, WithoutAUserServiceManagerTheUnitsAreWrittenAndTheWayToStartThemSaid) {
  Write("my phots %1.md5", ReadBytes(At("photos.md5")));
  const ToolRun run = Run({"schedule", "--every", "day", "--at", "04:30", "--report", "reports", "my phots %1.md5"});
  EXPECT_EQ(run.status, 1) << run.err;
  const std::string unit = ScheduleUnitName(At("my phots %1.md5"));
  EXPECT_NE(run.err.find("systemctl --user daemon-reload && systemctl --user enable --now " + unit + ".timer"),
            std::string::npos) << run.err;
  EXPECT_NE(run.err.find("add this line to your crontab"), std::string::npos);
  const std::string folder = At("home/.config/systemd/user");
  EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{unit + ".service", unit + ".timer"}));

  // The crontab line, read as cron reads it ("\%" is "%") and run by the shell,
  // is the service's check: one record, one JSON and one HTML report.
  ASSERT_TRUE(run.out.starts_with("30 4 * * * ")) << run.out;
  std::string command = run.out.substr(11);
  for (std::size_t at; (at = command.find("\\%")) != std::string::npos;) command.erase(at, 1);
  EXPECT_EQ(Shell("sh -c " + Quoted("cd / && " + command)).status, 0);
  EXPECT_EQ(SplitLines(ReadBytes(At("my phots %1.md5"))).size(), 3u);
  EXPECT_EQ(FilesIn(At("reports")).size(), 2u);

  const ToolRun listed = Run({"schedule", "--list"});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_TRUE(listed.out.starts_with(At("my phots %1.md5") + "\n  every day at 04:30 (" + unit + ".timer)\n")) << listed.out;
  EXPECT_NE(listed.out.find("no user service manager answered"), std::string::npos);
  EXPECT_NE(listed.out.find("2 files checked: all unchanged"), std::string::npos) << listed.out;

  const ToolRun removed = Run({"schedule", "--remove", "my phots %1.md5"});
  EXPECT_EQ(removed.status, 1) << removed.err;
  EXPECT_TRUE(FilesIn(folder).empty());
  EXPECT_EQ(Run({"schedule", "--remove", "my phots %1.md5"}).status, 2);
}

TEST_F(CliScheduleTest, ScheduleRefusesWhatItCannotDo) {
  const struct {
    std::vector<std::string> arguments;
    const char* said;
  } cases[] = {
      {{"schedule", "--every", "fortnight", "photos.md5"}, "--every takes day, week or month: fortnight"},
      {{"schedule", "--every", "day", "--at", "25:00", "photos.md5"}, "--at takes a time of day HH:MM, 00:00 to 23:59: 25:00"},
      {{"schedule", "--every", "day", "--mail", "-oQ/tmp/x@y", "photos.md5"}, "one plain mail address"},
      {{"schedule", "--every", "day", "gone.md5"}, "cannot open list gone.md5"},
  };
  for (const auto& c : cases) {
    const ToolRun run = Run(c.arguments);
    EXPECT_EQ(run.status, 2) << c.said;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
  }
  EXPECT_FALSE(fs::exists(At("home/.config/systemd/user/" + ScheduleUnitName(At("photos.md5")) + ".timer")));
}

}  // namespace
}  // namespace provendex::testing
