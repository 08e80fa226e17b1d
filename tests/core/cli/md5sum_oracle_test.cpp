// The real md5sum as the oracle, both ways, on a tree of awkward names:
// lists md5sum wrote are checked by provendex-cli, and lists provendex-cli
// exports are checked by "md5sum -c" in the list's folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "checksum_oracle_fixture.h"
#include "provendex/check_report.h"
#include "provendex/damage_judgement.h"
#include "provendex/timestamp.h"
#include "text_lines.h"

namespace provendex::testing {
namespace {

class Md5sumOracleTest : public ChecksumOracleTest {
 protected:
  // The digest lines of provendex-cli's output, by their path.
  static std::vector<std::string> MarkedPaths(const std::string& output) {
    std::vector<std::string> marked;
    for (std::size_t start = 0; start < output.size();) {
      // A path may hold a line feed: lines begin where a digest line can.
      std::size_t next = output.find('\n', start);
      while (next != std::string::npos && next + 1 < output.size() && !HasLayoutAt(output, next + 1)) {
        next = output.find('\n', next + 1);
      }
      const std::string line = output.substr(start, next == std::string::npos ? std::string::npos : next - start);
      if (line.size() > kMarkerColumn && line[kMarkerColumn - 1] == kChangedMarker) marked.emplace_back(LinePath(line));
      if (next == std::string::npos) break;
      start = next + 1;
    }
    return marked;
  }
  static bool HasLayoutAt(const std::string& text, std::size_t at) {
    return text.size() > at + kPathColumn && text.compare(at + kTimestampColumn + 16, 3, " : ") == 0;
  }
};

TEST_F(Md5sumOracleTest, ListsMd5sumWroteAreCheckedAndExactlyTheChangesReported) {
  ASSERT_EQ(InTree("md5sum --" + Names() + " >gnu.md5 && md5sum --tag --" + Names() + " >bsd.md5").status, 0);
  for (const std::string list : {"gnu.md5", "bsd.md5"}) {
    SCOPED_TRACE(list);
    const ShellRun clean = InTree(Cli() + " recalc_so " + list);
    EXPECT_EQ(clean.status, 0) << ReadBytes(At("err"));
    EXPECT_EQ(MarkedPaths(clean.out), std::vector<std::string>{});
    EXPECT_EQ(ReadBytes(At("err")), "");
  }

  Write("tree/back\\slash", "changed");
  fs::remove(At("tree/line\nfeed"));
  for (const std::string list : {"gnu.md5", "bsd.md5"}) {
    SCOPED_TRACE(list);
    const ShellRun changed = InTree(Cli() + " " + list);
    EXPECT_EQ(changed.status, 1);
    EXPECT_EQ(MarkedPaths(changed.out), (std::vector<std::string>{At("tree/back\\slash"), At("tree/line\nfeed")}));
  }
}

// Every digest of the list md5sum wrote is out of date when provendex-cli
// writes it back: md5sum then finds each line it wrote right.
TEST_F(Md5sumOracleTest, ListsProvendexWritesPassMd5sumCheckInTheirFolder) {
  ASSERT_EQ(InTree("md5sum --" + Names() + " >gnu.md5").status, 0);
  for (std::size_t i = 0; i < kAwkwardNames.size(); ++i) Write("tree/" + kAwkwardNames[i], std::string(i + 1, 'y'));
  const ShellRun recalc = InTree(Cli() + " recalc gnu.md5");
  EXPECT_EQ(recalc.status, 1) << recalc.out << ReadBytes(At("err")) << ReadBytes(At("tree/gnu.md5"));  // every file changed
  ShellRun check = InTree("md5sum -c --strict gnu.md5");
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_EQ(OkLines(check.out), kAwkwardNames.size()) << check.out;

  for (const std::string format : {"gnu", "bsd"}) {
    SCOPED_TRACE(format);
    const ShellRun exported = InTree(Cli() + " export --format=" + format + " gnu.md5");
    ASSERT_EQ(exported.status, 0) << ReadBytes(At("err"));
    Write("tree/exported.list", exported.out);
    check = InTree("md5sum -c --strict exported.list");
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_EQ(OkLines(check.out), kAwkwardNames.size()) << check.out;
  }
}

// A list of the program's own layout, exported, passes too (its names hold
// no line break: that layout cannot hold one).
TEST_F(Md5sumOracleTest, AnExportedListOfTheProgramsOwnLayoutPassesMd5sumCheck) {
  std::string names;
  std::size_t count = 0;
  for (const std::string& name : kAwkwardNames) {
    if (name.find_first_of("\n\r") != std::string::npos) continue;
    names.append(" ").append(Quoted(name));
    ++count;
  }
  ASSERT_EQ(InTree("touch own.md5 && " + Cli() + " recalc" + names + " own.md5").status, 0) << ReadBytes(At("err"));
  const ShellRun exported = InTree(Cli() + " export own.md5");
  ASSERT_EQ(exported.status, 0) << ReadBytes(At("err"));
  Write("tree/exported.list", exported.out);
  const ShellRun check = InTree("md5sum -c --strict exported.list");
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_EQ(OkLines(check.out), count) << check.out;
}

// Recorded straight into md5sum's layouts, with the list beside the tree:
// md5sum -c --strict in the list's folder finds every line right.
TEST_F(Md5sumOracleTest, ListsRecordedInMd5sumsLayoutsPassMd5sumCheck) {
  for (const std::string format : {"gnu", "bsd"}) {
    SCOPED_TRACE(format);
    const ShellRun record = InTree("cd .. && " + Cli() + " record --format=" + format + " -o recorded.list tree");
    ASSERT_EQ(record.status, 0) << ReadBytes(At("err"));
    const ShellRun check = InTree("cd .. && md5sum -c --strict recorded.list");
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_EQ(OkLines(check.out), kAwkwardNames.size()) << check.out;
    fs::remove(At("recorded.list"));
  }
}

// The lists of the installed packages name their files relative to "/":
// checked with -C /, the files that fail are exactly those md5sum -c run in
// "/" fails, changed or not read alike.
TEST_F(Md5sumOracleTest, PackageListsCheckedFromTheRootFailWhereMd5sumFails) {
  std::vector<std::string> lists;
  for (const std::string name : {"coreutils", "bash", "dpkg", "libc6"}) {
    const std::string path = "/var/lib/dpkg/info/" + name + ".md5sums";
    if (fs::exists(path)) lists.push_back(path);
  }
  if (lists.empty()) GTEST_SKIP() << "no package lists in /var/lib/dpkg/info";
  for (const std::string& list : lists) {
    SCOPED_TRACE(list);
    // md5sum: "name: FAILED" for another digest, "name: FAILED open or read"
    // for a file it could not read.
    const ShellRun oracle = InTree("cd / && md5sum -c --quiet " + Quoted(list) + " 2>/dev/null");
    std::vector<std::string> expected;
    for (std::size_t start = 0; start < oracle.out.size();) {
      const std::size_t end = oracle.out.find('\n', start);
      const std::string line = oracle.out.substr(start, end - start);
      start = end == std::string::npos ? oracle.out.size() : end + 1;
      const std::size_t open = line.rfind(": FAILED open or read");
      const std::size_t failed = line.rfind(": FAILED");
      if (open != std::string::npos) expected.push_back("UNREAD " + line.substr(0, open));
      else if (failed != std::string::npos) expected.push_back("CHANGED " + line.substr(0, failed));
    }
    const ShellRun ours = InTree(Cli() + " check -q -C / " + Quoted(list));
    std::vector<std::string> found;
    for (std::size_t start = 0; start < ours.out.size();) {
      const std::size_t end = ours.out.find('\n', start);
      std::string line = ours.out.substr(start, end - start);
      start = end == std::string::npos ? ours.out.size() : end + 1;
      // An unreadable file's line ends with why: md5sum says only that it failed.
      if (line.rfind("UNREADABLE ", 0) == 0) line.erase(line.rfind(": "));
      for (const std::string unread : {"MISSING ", "UNREADABLE "}) {
        if (line.rfind(unread, 0) == 0) line = "UNREAD " + line.substr(unread.size());
      }
      found.push_back(line);
    }
    const std::string summary = ReadBytes(At("err"));
    std::sort(expected.begin(), expected.end());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, expected) << summary;
    EXPECT_EQ(ours.status, expected.empty() ? 0 : 1) << summary;
    // Every line of the list was checked against "/", none left aside.
    const ShellRun lines = InTree("grep -c . " + Quoted(list));
    const std::string checked = GroupedCount(std::stoull(lines.out)) + " files checked";
    EXPECT_NE(summary.find(list + ": " + checked), std::string::npos) << summary;
  }
}

TEST_F(Md5sumOracleTest, ExportRefusesWhatItCannotDo) {
  EXPECT_EQ(InTree(Cli() + " export --format=sha own.md5").status, 2);
  EXPECT_EQ(InTree(Cli() + " export").status, 2);
  EXPECT_EQ(InTree(Cli() + " export missing.md5").status, 2);
  Write("tree/broken.md5", DigestLine(std::string(kErrorText), ':', kFixedTimestamp, " lead") + "\r\n" +
                               DigestLine(kAbcDigest, ':', kFixedTimestamp, "-dash") + "\r\n");
  const ShellRun partial = InTree(Cli() + " export broken.md5");
  EXPECT_EQ(partial.status, 1);
  // The line it wrote, and the "# Recorded" line of the lines' earliest time.
  const std::vector<std::string> lines = SplitLines(partial.out);
  ASSERT_EQ(lines.size(), 2u) << partial.out;
  EXPECT_EQ(lines[0], kAbcDigest + "  -dash");
  EXPECT_EQ(RecordedLineMoment(lines[1]), TimestampFormat{}.MomentOf(kFixedTimestamp)) << lines[1];
  EXPECT_EQ(ReadBytes(At("err")),
            "provendex-cli: broken.md5: 1 file could not be read and is not in the list\n");
}

}  // namespace
}  // namespace provendex::testing
