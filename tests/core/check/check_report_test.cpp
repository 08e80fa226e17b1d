// The check report a piece of work keeps: what became of each file, told by
// what the document did to its line, and the check record comment line.
#include "provendex/check_report.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "list_file_fixture.h"

namespace provendex::testing {
namespace {

// Runs a DigestDocument through single pieces of work and compares the CheckReport each one leaves
// with the outcome, path and byte counts expected; later tests fill a CheckReport by hand and
// check the texts made from it. The outcome cases are lambdas in a table, given the fixture and a
// fresh document. At and Write are public here so that those lambdas can call them through a
// CheckReportTest reference. The file cases share the folder "c", which is emptied before each
// one.
class CheckReportTest : public ListFileTest {
 public:
  using ListFileTest::At;
  using ListFileTest::Write;
};

// One row of the outcome table. Its work must touch exactly one file, since the loop expects a
// single file counted under a single outcome.
struct ReportCase {
  const char* name;
  // Prepares the files and runs one piece of work on the document; returns
  // the path the report must name (empty when it must name none).
  std::function<std::string(CheckReportTest&, DigestDocument&)> run;
  CheckOutcome outcome;
};

// A list of one line. The path is written as given, and the cases expect it to be taken relative
// to the list's own folder: "gone.txt" in c/list.md5 is reported as c/gone.txt.
std::string ListOf(const std::string& digest, const std::string& path) {
  return DigestLine(digest, ':', kFixedTimestamp, path) + "\r\n";
}

TEST_F(CheckReportTest, EachOutcomeIsCountedAndEveryProblemNamed) {
  const std::vector<ReportCase> cases = {
      {"unchanged: the recorded digest matches",
       [](CheckReportTest& t, DigestDocument& doc) {
         t.Write("c/a.txt", "abc");
         doc.OpenDigestFile(t.Write("c/list.md5", ListOf(kAbcDigest, "a.txt")), false);
         return std::string();
       },
       CheckOutcome::Unchanged},
      {"changed: the recorded digest differs",
       [](CheckReportTest& t, DigestDocument& doc) {
         // As long as "abc", so the size cannot give the change away; only the digest differs.
         const std::string file = t.Write("c/a.txt", "abd");
         doc.OpenDigestFile(t.Write("c/list.md5", ListOf(kAbcDigest, "a.txt")), false);
         return file;
       },
       CheckOutcome::Changed},
      {"missing: the file is gone",
       [](CheckReportTest& t, DigestDocument& doc) {
         doc.OpenDigestFile(t.Write("c/list.md5", ListOf(kAbcDigest, "gone.txt")), false);
         return t.At("c/gone.txt");
       },
       CheckOutcome::Missing},
      {"missing: a folder on the way is now a file",
       [](CheckReportTest& t, DigestDocument& doc) {
         // Looking up c/sub/a.txt now fails because c/sub is no folder, a different system error
         // from a name that does not exist. Both must count as missing.
         t.Write("c/sub", "a file now");
         doc.OpenDigestFile(t.Write("c/list.md5", ListOf(kAbcDigest, "sub/a.txt")), false);
         return t.At("c/sub/a.txt");
       },
       CheckOutcome::Missing},
      {"unreadable: it exists but is no regular file",
       [](CheckReportTest& t, DigestDocument& doc) {
         // mkfifo does not create parent folders, and the Write that could do so comes after it.
         fs::create_directories(t.At("c"));
         // A plain blocking open of a pipe without a writer would wait forever, so this case also
         // shows that the work gets past such an entry.
         EXPECT_EQ(::mkfifo(t.At("c/pipe").c_str(), 0600), 0);
         doc.OpenDigestFile(t.Write("c/list.md5", ListOf(kAbcDigest, "pipe")), false);
         return t.At("c/pipe");
       },
       CheckOutcome::Unreadable},
      {"unreadable: a link that leads nowhere still exists",
       [](CheckReportTest& t, DigestDocument& doc) {
         fs::create_directories(t.At("c"));
         // The target is never created. Following the link gives the same error as a missing file;
         // only a look at the link itself tells the two apart.
         fs::create_symlink(t.At("c/nowhere"), t.At("c/link"));
         doc.OpenDigestFile(t.Write("c/list.md5", ListOf(kAbcDigest, "link")), false);
         return t.At("c/link");
       },
       CheckOutcome::Unreadable},
      {"new: a file the list did not have",
       [](CheckReportTest& t, DigestDocument& doc) {
         const std::string file = t.Write("c/a.txt", "abc");
         doc.ProcessFile(file, "", false);
         return file;
       },
       CheckOutcome::New},
      {"unchanged: a listed line re-digested against its own digest",
       [](CheckReportTest& t, DigestDocument& doc) {
         const std::string file = t.Write("c/a.txt", "abc");
         // Puts the line in the document directly, without a list file, so the next call has a
         // recorded digest to compare with.
         doc.StoreEntry(file, kFixedTimestamp, kAbcDigest);
         doc.ReprocessAll(false);
         return std::string();
       },
       CheckOutcome::Unchanged},
      {"changed: a listed line re-digested by a folder walk",
       [](CheckReportTest& t, DigestDocument& doc) {
         const std::string file = t.Write("c/a.txt", "abd");
         doc.StoreEntry(file, kFixedTimestamp, kAbcDigest);
         doc.ProcessFile(t.At("c"), "", false);
         return file;
       },
       CheckOutcome::Changed},
  };
  for (const ReportCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Leftovers would spoil later cases: the folder walk, for one, would meet the pipe and the
    // dangling link and count more than one file.
    fs::remove_all(At("c"));
    DigestDocument doc(front_, Options());
    const std::string problem = c.run(*this, doc);
    const CheckReport& report = doc.CheckReportOfWork();
    // Missing and unreadable files count here too, though no content was read from them.
    EXPECT_EQ(report.filesDigested, 1u);
    for (const CheckOutcome outcome :
         {CheckOutcome::Unchanged, CheckOutcome::Changed, CheckOutcome::Missing,
          CheckOutcome::Unreadable, CheckOutcome::New, CheckOutcome::UnlistedFolder}) {
      EXPECT_EQ(report.Count(outcome), outcome == c.outcome ? 1u : 0u) << static_cast<int>(outcome);
    }
    // A new file counts as a problem as well, not just a changed, missing or unreadable one.
    EXPECT_EQ(report.HasProblems(), c.outcome != CheckOutcome::Unchanged);
    if (problem.empty()) {
      EXPECT_TRUE(report.findings.empty());
    } else {
      ASSERT_EQ(report.findings.size(), 1u);
      EXPECT_EQ(report.findings[0].outcome, c.outcome);
      EXPECT_EQ(report.findings[0].path, problem);
    }
  }
}

TEST_F(CheckReportTest, EachPieceOfWorkStartsAfreshAndCountsItsBytes) {
  const std::string file = Write("a.txt", "abc");
  DigestDocument doc(front_, Options());
  doc.ProcessFile(file, "", false);
  // Outside a WorkScope each call is a piece of work of its own, so the addition counted by the
  // call before is gone from the report.
  doc.ProcessFile(At("gone.txt"), "", false);
  const CheckReport& report = doc.CheckReportOfWork();
  EXPECT_EQ(report.missing, 1u);
  EXPECT_EQ(report.added, 0u);
  EXPECT_EQ(report.bytesRead, 0u);
  {
    // The scope joins both calls into one piece of work. a.txt is unchanged because the first call
    // above left its line in the document; b.txt is new. Bytes read: 3 + 5 = 8. The reference
    // taken earlier shows the new counts.
    DigestDocument::WorkScope work(doc);
    doc.ProcessFile(file, "", false);
    doc.ProcessFile(Write("b.txt", "12345"), "", false);
  }
  EXPECT_EQ(report.filesDigested, 2u);
  EXPECT_EQ(report.unchanged, 1u);
  EXPECT_EQ(report.added, 1u);
  EXPECT_EQ(report.bytesRead, 8u);
  EXPECT_GE(report.seconds, 0.0);
}

TEST_F(CheckReportTest, UnchangedFilesAreNamedOnlyWhenAskedFor) {
  CheckReport report;
  report.Note(CheckOutcome::Unchanged, "a");
  EXPECT_TRUE(report.findings.empty());
  report.keepUnchanged = true;
  // Restart clears the counts but leaves keepUnchanged set: after two notes of "a", unchanged is
  // 1, not 2.
  report.Restart();
  report.Note(CheckOutcome::Unchanged, "a");
  report.NoteUnlistedFolder("locked", "Permission denied");
  ASSERT_EQ(report.findings.size(), 2u);
  EXPECT_EQ(report.findings[0].path, "a");
  EXPECT_EQ(report.findings[1].reason, "Permission denied");
  EXPECT_EQ(report.unchanged, 1u);
  EXPECT_EQ(report.unlistedFolders, 1u);
  EXPECT_TRUE(report.HasProblems());
}

TEST(CheckRecordLine, IsOneCommentLineInUtcWithPlainCounts) {
  CheckReport report;
  report.unchanged = 9995;
  report.changed = 2;
  report.missing = 1;
  report.unreadable = 2;
  report.added = 1234;
  const std::time_t moment = 1797308411;  // 2026-12-15 04:20:11 UTC
  // The total is 9995 + 2 + 1 + 2 = 10000, without the 1234 new files, and has no thousands
  // separators, unlike the verdict below.
  EXPECT_EQ(CheckRecordLine(report, moment, "1.0.0"),
            "# Checked 2026-12-15T04:20:11Z by Provendex 1.0.0: 10000 files, 2 changed, "
            "1 missing, 2 unreadable, 1234 new");
}

TEST(CheckVerdict, NamesOnlyTheOutcomesThatOccurred) {
  struct Case {
    CheckReport report;
    std::string verdict;
  };
  const auto made = [](std::uint64_t unchanged, std::uint64_t changed, std::uint64_t missing,
                       std::uint64_t unreadable, std::uint64_t added, std::uint64_t folders) {
    CheckReport report;
    report.unchanged = unchanged;
    report.changed = changed;
    report.missing = missing;
    report.unreadable = unreadable;
    report.added = added;
    report.unlistedFolders = folders;
    return report;
  };
  // New files and unlisted folders stay out of the total: 79997 + 2 + 1 = 80,000 beside 3 new. An
  // unlisted folder alone is enough to drop "all unchanged", as the last row shows, and a count of
  // one takes the singular.
  const std::vector<Case> cases = {
      {made(80000, 0, 0, 0, 0, 0), "80,000 files checked: all unchanged"},
      {made(1, 0, 0, 0, 0, 0), "1 file checked: all unchanged"},
      {made(79997, 2, 1, 0, 3, 0), "80,000 files checked: 2 changed, 1 missing, 3 new"},
      {made(0, 0, 0, 1200, 0, 1), "1,200 files checked: 1,200 unreadable, 1 unlisted folder"},
      {made(5, 0, 0, 0, 0, 2), "5 files checked: 2 unlisted folders"},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckVerdict(c.report), c.verdict);
}

TEST(GroupedCount, SeparatesThousandsWithCommas) {
  // 999 and 1000 lie on either side of the first comma; 1234567 needs two.
  const std::vector<std::pair<std::uint64_t, std::string>> cases = {
      {0, "0"}, {999, "999"}, {1000, "1,000"}, {10000, "10,000"}, {1234567, "1,234,567"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(GroupedCount(value), text);
}

}  // namespace
}  // namespace provendex::testing
