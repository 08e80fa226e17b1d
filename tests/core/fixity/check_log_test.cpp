// The check record appended to a list's bytes and read back as history,
// and the texts a run's report is shown in: HTML, mail.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "provendex/check_history.h"
#include "provendex/check_log.h"
#include "provendex/check_report.h"
#include "provendex/desktop_notification.h"
#include "provendex/report_mail.h"
#include "provendex/run_report.h"
#include "provendex/utc_moment.h"

namespace provendex::testing {
namespace {

const std::string kRecord = "# Checked 2026-12-15T04:20:11Z by Provendex 1.0.0: 2 files, 1 changed, 0 missing, 0 unreadable, 0 new";

TEST(CheckLog, TheRecordGoesAfterTheLastLineWithTheListsLineEnd) {
  const struct {
    std::string list;
    bool ownLayout;
    std::string expected;
  } cases[] = {
      {"a\r\nb\r\n", true, "a\r\nb\r\n" + kRecord + "\r\n"},
      {"a\nb\n", false, "a\nb\n" + kRecord + "\n"},
      {"a\nb", false, "a\nb\n" + kRecord + "\n"},        // no line end after the last line
      {"a\r\nb", true, "a\r\nb\r\n" + kRecord + "\r\n"},
      {"a\r\n\x1A", true, "a\r\n" + kRecord + "\r\n\x1A"},  // the program's own list ends at 0x1A
      {"a\r\n\x1Arest", true, "a\r\n" + kRecord + "\r\n\x1Arest"},
      {"a\x1A.jpg\n", false, "a\x1A.jpg\n" + kRecord + "\n"},  // in a GNU list it is a byte of a name
      {"", true, kRecord + "\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(WithCheckRecord(c.list, kRecord, c.ownLayout), c.expected) << c.list;
}

// Each kind of problem under its own word: an edit is never called damage.
TEST(RunNotification, SaysEachKindOfProblemByItsWord) {
  CheckReport report;
  report.changed = 1;
  report.damaged = 2;
  report.missing = 1200;
  EXPECT_EQ(NotificationOfRun("photos.md5", report, {"a.jpg"}).summary,
            "photos.md5: 1 changed, 2 damaged, 1,200 missing");
  EXPECT_EQ(NotificationOfRun("photos.md5", CheckReport{}, {}).summary, "photos.md5: all unchanged");
}

// A folder of its own for a test's reports, removed with what is in it.
std::filesystem::path NewReportFolder() {
  char folderName[] = "/tmp/pdx-report-XXXXXX";
  EXPECT_NE(::mkdtemp(folderName), nullptr);
  return folderName;
}

// The facts of a run of /data/photos.md5 that ended at 2026-12-15T06:29:08Z.
RunFacts PhotosRun() {
  RunFacts facts;
  facts.absoluteList = "/data/photos.md5";
  facts.listShown = "photos.md5";
  facts.ended = 1797316148;
  facts.verdict = "2 files checked: all unchanged";
  facts.json = "{}";
  return facts;
}

std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs of one list that end within one second each keep a report of their
// own, under the next free name; a file that has a report's name already,
// whoever made it (a link included), is never written over.
TEST(RunReport, AReportTakesTheNextFreeNameAndLeavesWhatHasTheNameAlone) {
  namespace fs = std::filesystem;
  struct Case {
    const char* name;
    std::vector<std::string> there;  // files that have a name already: "" for base, "-2" ...
    const char* kind;                // ".json", ".html" or ".json link"
    std::vector<std::string> written;  // the suffixes of the reports written, in turn
  };
  const std::vector<Case> cases = {
      {"a free folder", {}, ".json", {"", "-2", "-3"}},
      {"another file has the first name", {""}, ".json", {"-2", "-3", "-4"}},
      {"only its page has it", {""}, ".html", {"-2", "-3", "-4"}},
      {"a link has it", {"", "-2"}, ".json link", {"-3", "-4", "-5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = NewReportFolder();
    const RunFacts facts = PhotosRun();
    const std::string base = ReportNamePrefix(facts.absoluteList) + CompactTime(UtcMomentText(facts.ended));
    const std::string kind = c.kind;
    const std::string elsewhere = (folder / "elsewhere").string();
    std::ofstream(elsewhere) << "not a report";
    for (const std::string& suffix : c.there) {
      const fs::path at = folder / (base + suffix + (kind == ".html" ? ".html" : ".json"));
      if (kind == ".json link") {
        fs::create_symlink(elsewhere, at);
      } else {
        std::ofstream(at) << "someone else's";
      }
    }
    for (const std::string& suffix : c.written) {
      WrittenReport written;
      std::string error;
      ASSERT_TRUE(WriteRunReport(folder.string(), facts, 100, written, error)) << error;
      EXPECT_EQ(written.jsonPath, (folder / (base + suffix + ".json")).string());
      EXPECT_EQ(written.htmlPath, (folder / (base + suffix + ".html")).string());
      EXPECT_EQ(ReadWhole(written.jsonPath), "{}\n");
      EXPECT_NE(ReadWhole(written.htmlPath).find("all unchanged"), std::string::npos);
    }
    for (const std::string& suffix : c.there) {
      const fs::path at = folder / (base + suffix + (kind == ".html" ? ".html" : ".json"));
      EXPECT_EQ(ReadWhole(at), kind == ".json link" ? "not a report" : "someone else's") << at;
      // No half of a report is left beside what had the name.
      EXPECT_FALSE(fs::exists(folder / (base + suffix + (kind == ".html" ? ".json" : ".html")))) << at;
    }
    EXPECT_EQ(ReadWhole(elsewhere), "not a report");
    fs::remove_all(folder);
  }
}

// More than nine runs in one second: their reports come oldest first by
// number, not as text ("-10" after "-9"), so the oldest are the ones pruned.
TEST(RunReport, ReportsOfOneSecondAreOldestFirstPastNine) {
  namespace fs = std::filesystem;
  const std::string folderName = NewReportFolder().string();
  const RunFacts facts = PhotosRun();
  const std::string base = ReportNamePrefix(facts.absoluteList) + CompactTime(UtcMomentText(facts.ended));
  for (int run = 1; run <= 12; ++run) {
    WrittenReport written;
    std::string error;
    ASSERT_TRUE(WriteRunReport(folderName, facts, /*keep=*/10, written, error)) << error;
  }
  std::vector<std::string> expected;
  for (int run = 3; run <= 12; ++run) expected.push_back(base + "-" + std::to_string(run));
  EXPECT_EQ(RunReportsOf(folderName, facts.absoluteList), expected);
  fs::remove_all(folderName);
}

// What has a report's name but is no report of this user's (a link, or
// another user's file, in a shared folder) is neither counted as one nor
// removed by pruning, and a link named for a later second never makes the
// run prune its own new report as the oldest.
TEST(RunReport, PruningRemovesOnlyTheUsersOwnReports) {
  namespace fs = std::filesystem;
  const fs::path folder = NewReportFolder();
  RunFacts facts = PhotosRun();
  const auto nameAt = [&facts](std::time_t when) {
    return ReportNamePrefix(facts.absoluteList) + CompactTime(UtcMomentText(when));
  };
  const std::time_t now = facts.ended;
  const std::string elsewhere = (folder / "elsewhere").string();
  std::ofstream(elsewhere) << "not a report";
  // Links named as an older report and as one of the next second.
  const fs::path olderLink = folder / (nameAt(now - 60) + ".json");
  const fs::path laterLink = folder / (nameAt(now + 1) + ".html");
  fs::create_symlink(elsewhere, olderLink);
  fs::create_symlink(elsewhere, laterLink);
  // Another user's file named as an older report (as root: chown gives it).
  const fs::path othersFile = folder / (nameAt(now - 30) + ".json");
  std::ofstream(othersFile) << "someone else's";
  const bool othersFileMade = ::chown(othersFile.c_str(), 65534, 65534) == 0;
  if (!othersFileMade) fs::remove(othersFile);

  std::vector<std::string> written;
  for (const std::time_t ended : {now - 20, now - 10, now}) {
    facts.ended = ended;
    WrittenReport report;
    std::string error;
    ASSERT_TRUE(WriteRunReport(folder.string(), facts, /*keep=*/2, report, error)) << error;
    written.push_back(nameAt(ended));
  }
  // The two newest of the user's own; the first was pruned.
  EXPECT_EQ(RunReportsOf(folder.string(), facts.absoluteList), (std::vector<std::string>{written[1], written[2]}));
  EXPECT_FALSE(fs::exists(folder / (written[0] + ".json")));
  EXPECT_TRUE(fs::exists(folder / (written[2] + ".json")));
  EXPECT_TRUE(fs::is_symlink(olderLink));
  EXPECT_TRUE(fs::is_symlink(laterLink));
  if (othersFileMade) EXPECT_EQ(ReadWhole(othersFile), "someone else's");
  EXPECT_EQ(ReadWhole(elsewhere), "not a report");
  fs::remove_all(folder);
}

TEST(CheckHistory, RecordsComeBackAsTheyWereWritten) {
  CheckReport report;
  report.unchanged = 9998;
  report.changed = 1;
  report.missing = 1;
  report.added = 3;
  const std::string line = CheckRecordLine(report, 1765772411, "1.0.0");
  const auto record = ParseCheckRecord(line + "\r");
  ASSERT_TRUE(record.has_value()) << line;
  EXPECT_EQ(record->when, "2025-12-15T04:20:11Z");
  EXPECT_EQ(record->version, "1.0.0");
  EXPECT_EQ(record->files, 10000u);
  EXPECT_EQ(record->changed, 1u);
  EXPECT_EQ(record->missing, 1u);
  EXPECT_EQ(record->unreadable, 0u);
  EXPECT_EQ(record->added, 3u);
  CheckReport one;
  one.unchanged = 1;
  EXPECT_EQ(ParseCheckRecord(CheckRecordLine(one, 0, "1.0.0"))->files, 1u);
  for (const char* other : {"# Checked by hand", "# a comment", "# Checked 2026 by Provendex 1: 2 files, x changed",
                            "900150983cd24fb0d6963f7d28e17f72  # Checked"}) {
    EXPECT_FALSE(ParseCheckRecord(other)) << other;
  }
  const std::string list = "# Checked 2026-01-01T00:00:00Z by Provendex 1.0.0: 1 file, 0 changed, 0 missing, 0 unreadable, 0 new\r\n"
                           "900150983cd24fb0d6963f7d28e17f72 : 12/15/26 01:52:44 : a\r\n" + kRecord + "\r\n";
  const auto records = CheckRecordsIn(list);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].when, "2026-01-01T00:00:00Z");
  EXPECT_EQ(records[1].changed, 1u);
}

TEST(CheckHistory, ARecordOfDamageComesBackWithItsDamage) {
  // A check that found damage writes "N damaged, " after the changed files;
  // the record is still a record, with every count in its place.
  CheckReport report;
  report.unchanged = 5;
  report.changed = 1;
  report.damaged = 2;
  report.missing = 3;
  report.unreadable = 4;
  const auto record = ParseCheckRecord(CheckRecordLine(report, 1765772411, "1.0.0"));
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->files, 15u);
  EXPECT_EQ(record->changed, 1u);
  EXPECT_EQ(record->damaged, 2u);
  EXPECT_EQ(record->missing, 3u);
  EXPECT_EQ(record->unreadable, 4u);
  EXPECT_EQ(record->Problems(), 10u);
  // Without damage the count after the changed files is the missing ones.
  report.damaged = 0;
  const auto undamaged = ParseCheckRecord(CheckRecordLine(report, 1765772411, "1.0.0"));
  ASSERT_TRUE(undamaged.has_value());
  EXPECT_EQ(undamaged->damaged, 0u);
  EXPECT_EQ(undamaged->missing, 3u);
}

TEST(RunReportPage, NamesAreShownAsTextWhateverTheirBytes) {
  RunFacts facts;
  facts.listShown = "<b>photos.md5";
  facts.verdict = "2 files checked: 1 changed";
  facts.problems.push_back({"CHANGED", "<script>alert(1)</script>\xff.jpg", "aa", "bb", "", "", "", ""});
  const std::string html = RunReportHtml(facts);
  EXPECT_EQ(html.find("<script>"), std::string::npos);
  EXPECT_EQ(html.find("<b>photos"), std::string::npos);
  EXPECT_NE(html.find("&lt;script&gt;alert(1)&lt;/script&gt;\\xFF.jpg"), std::string::npos) << html;
}

TEST(ReportMail, OnlyOnePlainAddressIsTaken) {
  for (const char* good : {"me@example.org", "a.b+c@mail.example.org", "x_y@localhost"}) {
    EXPECT_TRUE(IsPlainMailAddress(good)) << good;
  }
  for (const char* bad : {"", "me", "@example.org", "me@", "-t@example.org", "me@example.org\nBcc: x@y.z",
                          "a@b@c", "me @example.org", "me@exa mple.org", "a,b@c.d", "<me@example.org>",
                          "me@.example.org", "me@example..org", "\"q\"@example.org"}) {
    EXPECT_FALSE(IsPlainMailAddress(bad)) << bad;
  }
}

TEST(ReportMail, AHeaderCannotBeBrokenIntoTwo) {
  const std::string message =
      MailMessage({"me@example.org", "a.md5\nBcc: other@example.org", "text", "x\".html", "<p>"}, "B");
  EXPECT_EQ(message.find("\nBcc:"), std::string::npos) << message;
  EXPECT_NE(message.find("Subject: =?UTF-8?B?"), std::string::npos);
  EXPECT_NE(message.find("filename=\"x_.html\""), std::string::npos) << message;
}

}  // namespace
}  // namespace provendex::testing
