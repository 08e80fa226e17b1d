// provendex-cli end to end, on files made in a temporary folder: record a
// folder, move it with its list, re-check it; and the exit status of each
// kind of outcome.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "list_file_fixture.h"
#include "shell.h"
#include "shell_run.h"
#include "text_lines.h"

namespace provendex::testing {
namespace {

using CliRun = ShellRun;

class CliTest : public ListFileTest {
 protected:
  // Runs the tool in `folder` (relative to the temporary folder); as an
  // ordinary user, when asked, with privileges dropped when the tests run as
  // root.
  CliRun Run(const std::string& folder, const std::vector<std::string>& arguments, bool asOrdinaryUser = false) {
    return RunShell(CliCommand(At(folder), arguments, asOrdinaryUser ? AsNobodyPrefix() : ""), root_);
  }
};

TEST_F(CliTest, RecordMoveAndRecheckAFolder) {
  Write("before/photos/a.jpg", "abc");
  Write("before/photos/2001/b.jpg", "xyz");
  Write("before/photos.md5", "");  // an empty list: the paths go in relative to its folder

  const CliRun record = Run("before", {"recalc", "photos", "photos.md5"});
  ASSERT_EQ(record.status, 0) << record.err;
  EXPECT_EQ(record.err, "");
  const std::string list = ReadBytes(At("before/photos.md5"));
  EXPECT_NE(list.find(" : photos/a.jpg\r\n"), std::string::npos) << list;
  EXPECT_NE(list.find(" : photos/2001/b.jpg\r\n"), std::string::npos) << list;
  EXPECT_EQ(SplitLines(record.out).size(), 2u);

  fs::rename(At("before"), At("after"));  // the folder and its list move together
  const CliRun recheck = Run("", {At("after/photos.md5")});
  ASSERT_EQ(recheck.status, 0) << recheck.err << recheck.out;
  const std::vector<std::string> lines = SplitLines(recheck.out);
  ASSERT_EQ(lines.size(), 2u);
  for (const std::string& line : lines) {
    EXPECT_EQ(line[kMarkerColumn - 1], ':') << line;
    EXPECT_TRUE(std::string(LinePath(line)).starts_with(At("after/photos/"))) << line;
    EXPECT_EQ(line.find('\r'), std::string::npos);
  }

  Write("after/photos/a.jpg", "abd");
  const CliRun changed = Run("after", {"photos.md5"});
  EXPECT_EQ(changed.status, 1);
  EXPECT_NE(changed.out.find(" * " ), std::string::npos) << changed.out;
  EXPECT_EQ(ReadBytes(At("after/photos.md5")), list);  // checking writes nothing

  fs::remove(At("after/photos/a.jpg"));
  fs::remove(At("after/photos/2001/b.jpg"));
  const CliRun unreadable = Run("after", {"recalc_so", "photos.md5"});
  EXPECT_EQ(unreadable.status, 1);
  EXPECT_NE(unreadable.out.find(std::string(kErrorText)), std::string::npos) << unreadable.out;
}

TEST_F(CliTest, AListThatCannotBeOpenedOrWrittenExitsWithTwo) {
  const CliRun missing = Run("", {"recalc_so", At("missing.md5")});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err, "provendex-cli: Error opening " + At("missing.md5") + "\n");
  EXPECT_EQ(missing.out, "");

  const std::string readOnly = Write("read-only.md5", "");
  ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
  Write("a.jpg", "abc");
  const CliRun unwritable = Run("", {"recalc", At("a.jpg"), readOnly});
  EXPECT_EQ(unwritable.status, 2);
  EXPECT_EQ(unwritable.err, "provendex-cli: Unable to save digest list to " + readOnly +
                                ".\nEnsure the file and directory are not write protected\n");
  EXPECT_EQ(SplitLines(unwritable.out).size(), 1u);  // the list is still printed
}

// The paths a list file records, in order.
std::vector<std::string> RecordedPaths(const std::string& listBytes) {
  std::vector<std::string> paths;
  for (std::string line : SplitLines(listBytes)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    paths.emplace_back(LinePath(line));
  }
  return paths;
}

TEST_F(CliTest, ALineLongerThan4094CharactersReadsBackWholeAndSoDoTheLinesAfterIt) {
  // A path relative to the list of more than 4039 characters makes a line
  // of more than 4094; the whole path stays below the system's 4095 bytes.
  std::string deep = "d";
  for (int level = 0; level < 16; ++level) deep += "/" + std::string(240, 'n');
  const std::string longFile = deep + "/" + std::string(4050 - deep.size() - 1, 'f');
  ASSERT_GT(longFile.size() + 55, 4094u);
  ASSERT_LT(At(longFile).size(), 4095u);
  Write(longFile, "abc");
  Write("d/zzz.txt", "xyz");
  Write("l.md5", "");

  const CliRun record = Run("", {"recalc", "d", "l.md5"});
  ASSERT_EQ(record.status, 0) << record.err;
  const std::string written = ReadBytes(At("l.md5"));
  const std::vector<std::string> paths = RecordedPaths(written);
  ASSERT_EQ(paths.size(), 2u) << written.size();

  const CliRun again = Run("", {"recalc", "l.md5"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.err, "");
  EXPECT_EQ(RecordedPaths(ReadBytes(At("l.md5"))), paths);
  EXPECT_EQ(SplitLines(again.out).size(), 2u);
}

TEST_F(CliTest, ANameWithALineFeedIsNotStoredAndCannotAddALine) {
  Write("d/plain.txt", "abc");
  // Whoever names a file could, through the part after the line feed, add a
  // line of their choosing to the list.
  const std::string injected = "x\n" + DigestLine(kAbcDigest, ':', kFixedTimestamp, "planted.txt");
  Write("d/" + injected, "xyz");
  Write("l.md5", "");

  const CliRun record = Run("", {"recalc", "d", "l.md5"});
  EXPECT_EQ(record.status, 1);
  EXPECT_NE(record.err.find("l.md5: 1 line was not stored, as a list file cannot hold it:\n" + At("d/x\\n")),
            std::string::npos)
      << record.err;
  const std::string written = ReadBytes(At("l.md5"));
  EXPECT_EQ(RecordedPaths(written), std::vector<std::string>{"d/plain.txt"}) << written;
  EXPECT_EQ(written.find("planted"), std::string::npos);
}

TEST_F(CliTest, ABatchRunLeavesAFileOfZeroBytesAsItWasAndExitsWithTwo) {
  // 64 MiB of NUL bytes and no line feed: one line, too long to take.
  const std::string zeros = Write("x.md5", "");
  constexpr off_t kSize = off_t{64} << 20;
  ASSERT_EQ(::truncate(zeros.c_str(), kSize), 0);

  const CliRun run = Run("", {"recalc", "x.md5"});
  EXPECT_EQ(run.status, 2);
  // The list is named as the tool made it: a full path.
  EXPECT_EQ(run.err, "provendex-cli: " + zeros + ": 1 line was not understood (line 1)\nprovendex-cli: " + zeros +
                         " was left as it was: writing it back would drop the lines that were not understood.\n");
  EXPECT_EQ(fs::file_size(zeros), static_cast<std::uintmax_t>(kSize));
  EXPECT_EQ(ReadBytes(zeros), std::string(static_cast<std::size_t>(kSize), '\0'));

  // Only read, such a list still makes the run no clean one.
  Write("a.jpg", "abc");
  const std::string notes = Write("notes.md5", "bring boots\n" + DigestLine(kAbcDigest, ':', kFixedTimestamp, "a.jpg"));
  const CliRun check = Run("", {notes});
  EXPECT_EQ(check.status, 1);
  EXPECT_EQ(check.err, "provendex-cli: " + notes + ": 1 line was not understood (line 1)\n");
  EXPECT_EQ(SplitLines(check.out).size(), 1u);
}

// Options count only before the first operand (a mode word is one), and "--"
// ends them; after that every argument names a file, folder or list.
TEST_F(CliTest, OptionsOnlyBeforeTheFirstOperand) {
  Write("a.jpg", "abc");
  Write("-h", "abc");
  Write("--x", "abc");
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::vector<std::string> inOut;  // each found in standard output
    std::vector<std::string> inErr;  // each found in standard error
    std::string list;                // a list the run must write: "" none
  } cases[] = {
      {{}, 2, {}, {"Usage: provendex-cli", "no file, folder or list named"}, ""},
      {{"--"}, 2, {}, {"no file, folder or list named"}, ""},
      {{"--frobnicate", "a.jpg"}, 2, {}, {"unknown option '--frobnicate'", "Usage: provendex-cli"}, ""},
      {{"-x", "a.jpg"}, 2, {}, {"unknown option '-x'"}, ""},
      {{"--help"}, 0, {"recalc_so", "Exit status", "touch photos.md5", "cannot list folder"}, {}, ""},
      {{"-q", "-h", "a.jpg"}, 0, {"Usage: provendex-cli"}, {}, ""},
      {{"--version"}, 0, {"provendex-cli "}, {}, ""},
      {{"--", "-h"}, 0, {" : " + At("-h") + "\n"}, {}, ""},
      {{"a.jpg", "-h", "--x"},
       0,
       {" : " + At("a.jpg") + "\n", " : " + At("-h") + "\n", " : " + At("--x") + "\n"},
       {},
       ""},
      {{"a.jpg", "--frobnicate"}, 1, {std::string(kErrorText), " : --frobnicate\n"}, {}, ""},
      {{"-", "--quiet"}, 1, {" : -\n", " : --quiet\n"}, {}, ""},
      // A mode word is the first operand: what follows it is never an option.
      {{"recalc", "a.jpg", "-h", "recalc.md5"}, 0, {" : " + At("-h") + "\n"}, {}, "recalc.md5"},
      {{"--quiet", "--", "recalc", "a.jpg", "dashes.md5"}, 0, {" : " + At("a.jpg") + "\n"}, {}, "dashes.md5"},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const std::string& argument : c.arguments) shown += " [" + argument + "]";
    SCOPED_TRACE(shown);
    if (!c.list.empty()) Write(c.list, "");
    const CliRun run = Run("", c.arguments);
    EXPECT_EQ(run.status, c.status) << run.err;
    for (const std::string& part : c.inOut) {
      EXPECT_NE(run.out.find(part), std::string::npos) << part << "\n" << run.out;
    }
    for (const std::string& part : c.inErr) {
      EXPECT_NE(run.err.find(part), std::string::npos) << part << "\n" << run.err;
    }
    if (c.inErr.empty()) {
      EXPECT_EQ(run.err, "");
    }
    if (c.status == 2) {
      EXPECT_EQ(run.out, "");  // nothing was processed
    }
    if (!c.list.empty()) {
      const std::string written = ReadBytes(At(c.list));
      EXPECT_NE(written.find(" : a.jpg\r\n"), std::string::npos) << written;
    }
  }

  const CliRun files = Run("", {"a.jpg"});
  EXPECT_EQ(files.status, 0);
  EXPECT_EQ(files.out, DigestLine(kAbcDigest, ':', std::string(LineTimestamp(files.out)), At("a.jpg")) + "\n");
}

// Run as an ordinary user, so that a folder only its owner may list stops
// the walk as it would in everyday use.
TEST_F(CliTest, AFolderThatCannotBeListedIsNamedAndEveryOtherFileIsListed) {
  for (const char* folder : {"t/", "t/a_locked/", "t/b/"}) {
    for (int i = 1; i <= 4; ++i) Write(folder + std::to_string(i) + ".txt", std::to_string(i));
  }
  const std::string locked = At("t/a_locked");
  ASSERT_EQ(::chmod(root_.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(locked.c_str(), ::geteuid() == 0 ? 0700 : 0), 0);
  const std::string message = "provendex-cli: cannot list folder " + locked + ": " + std::strerror(EACCES) + "\n";

  const CliRun run = Run("", {"t"}, /*asOrdinaryUser=*/true);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, message);
  const std::vector<std::string> lines = SplitLines(run.out);
  EXPECT_EQ(lines.size(), 8u) << run.out;
  for (const std::string& line : lines) {
    EXPECT_EQ(LineDigest(line).find('*'), std::string::npos) << line;  // read, not the error text
    EXPECT_EQ(LinePath(line).find("a_locked"), std::string::npos) << line;
  }

  // A list that cannot be opened still gives 2, and the folder is named too.
  const CliRun withList = Run("", {"t", At("missing.md5")}, /*asOrdinaryUser=*/true);
  EXPECT_EQ(withList.status, 2);
  EXPECT_NE(withList.err.find(message), std::string::npos) << withList.err;
  ::chmod(locked.c_str(), 0755);
}

}  // namespace
}  // namespace provendex::testing
