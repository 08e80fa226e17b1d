// Damage told from an edit by `check`: a file whose content no longer
// matches its recorded digest and whose modification time is not later than
// the line's timestamp is DAMAGED; one modified later is CHANGED. The files
// are changed and their times set by coreutils (touch -d, cp -p, truncate),
// and the tool runs under a fixed zone and the C locale's timestamps.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "list_file_fixture.h"
#include "provendex/damage_judgement.h"
#include "shell.h"
#include "shell_run.h"
#include "text_lines.h"

namespace provendex::testing {
namespace {

// The list the case checks: the program's own layout, whose line has the
// timestamp; an md5sum list (GNU or BSD) with a "# Recorded" line of that
// moment, given in UTC (before or after its entry, or with a second, later
// one); or a GNU list without one.
enum class ListKind { Own, GnuRecorded, GnuRecordedAtEnd, GnuRecordedTwice, BsdRecorded, Gnu };

struct DamageCase {
  const char* name;
  const char* zone;       // TZ of the tool and of touch
  const char* recorded;   // the line's timestamp, C locale (UTC for a "# Recorded" line)
  const char* change;     // shell commands run in the folder on file f (holding "abc")
  const char* word;       // the finding printed
  const char* verdict;    // the summary after "list.md5: "
  int status;
  ListKind list = ListKind::Own;
};

// "12/16/26 10:00:00" as a "# Recorded" line names it.
std::string RecordedLineOf(const std::string& timestamp) {
  return "# Recorded 20" + timestamp.substr(6, 2) + "-" + timestamp.substr(0, 2) + "-" + timestamp.substr(3, 2) +
         "T" + timestamp.substr(9) + "Z by Provendex 1.0.0";
}

std::string ListOf(const DamageCase& c) {
  const std::string gnu = std::string(kAbcDigest) + "  f\n";
  const std::string recorded = RecordedLineOf(c.recorded) + "\n";
  switch (c.list) {
    case ListKind::Own: return DigestLine(kAbcDigest, ':', c.recorded, "f") + "\r\n";
    case ListKind::GnuRecorded: return recorded + gnu;
    case ListKind::GnuRecordedAtEnd: return gnu + recorded;
    // The earliest moment vouches: the later line speaks for no digest taken before it.
    case ListKind::GnuRecordedTwice: return recorded + gnu + RecordedLineOf("12/16/26 23:00:00") + "\n";
    case ListKind::BsdRecorded: return recorded + "MD5 (f) = " + std::string(kAbcDigest) + "\n";
    case ListKind::Gnu: return gnu;
  }
  return {};
}

class CliDamageTest : public ListFileTest {
 protected:
  // Runs `command` in the temporary folder under `zone` and the C locale;
  // its exit status, with stdout and stderr in `out` and `err`.
  int Shell(const std::string& zone, const std::string& command, std::string& out, std::string& err) {
    const ShellRun run = RunShell(
        "cd " + Quoted(root_) + " && export TZ=" + Quoted(zone) + " LC_ALL=C && " + command, root_);
    out = run.out;
    err = run.err;
    return run.status;
  }

  std::string Cli(const std::string& arguments) { return Quoted(PROVENDEX_CLI_PATH) + " " + arguments; }
};

TEST_F(CliDamageTest, ContentChangedWithoutAModificationIsDamaged) {
  const DamageCase cases[] = {
      {"unchanged, old time", "UTC", "12/16/26 10:00:00", "touch -d '2026-12-16 09:00:00' f", "OK",
       "1 file checked: all unchanged", 0},
      {"edited and saved", "UTC", "12/16/26 10:00:00", "printf abd >f && touch -d '2026-12-16 11:00:00' f",
       "CHANGED", "1 file checked: 1 changed", 1},
      {"bytes changed, time put back", "UTC", "12/16/26 10:00:00",
       "printf abd >f && touch -d '2026-12-16 09:59:00' f", "DAMAGED", "1 file checked: 1 damaged", 1},
      {"truncated, time kept", "UTC", "12/16/26 10:00:00",
       "touch -d '2026-12-15 08:00:00' f && cp -p f keep && truncate -s 1 f && touch -r keep f", "DAMAGED",
       "1 file checked: 1 damaged", 1},
      {"restored from a copy of other content", "UTC", "12/16/26 10:00:00",
       "printf xyz >other && touch -d '2026-11-01 12:00:00' other && cp -p other f", "DAMAGED",
       "1 file checked: 1 damaged", 1},
      // Edited in the seconds around the recording: taken as an edit.
      {"two seconds earlier", "UTC", "12/16/26 10:00:00", "printf abd >f && touch -d '2026-12-16 09:59:58' f",
       "DAMAGED", "1 file checked: 1 damaged", 1},
      {"one second earlier", "UTC", "12/16/26 10:00:00", "printf abd >f && touch -d '2026-12-16 09:59:59' f",
       "CHANGED", "1 file checked: 1 changed", 1},
      {"the same second", "UTC", "12/16/26 10:00:00", "printf abd >f && touch -d '2026-12-16 10:00:00.5' f",
       "CHANGED", "1 file checked: 1 changed", 1},
      // 02:30 on 25 October 2026 is shown twice in Berlin; the file's time
      // (02:10, the first time round) is earlier than either reading.
      {"recorded in the repeated hour", "Europe/Berlin", "10/25/26 02:30:00",
       "printf abd >f && touch -d '2026-10-25T00:10:00Z' f", "CHANGED", "1 file checked: 1 changed", 1},
      {"recorded after the repeated hour", "Europe/Berlin", "10/25/26 04:30:00",
       "printf abd >f && touch -d '2026-10-25T00:10:00Z' f", "DAMAGED", "1 file checked: 1 damaged", 1},
      // The line's time is read on the local clock: 10:00 in Berlin is 09:00 UTC.
      {"local time, not UTC", "Europe/Berlin", "12/16/26 10:00:00",
       "printf abd >f && touch -d '2026-12-16T09:30:00Z' f", "CHANGED", "1 file checked: 1 changed", 1},
      // md5sum lists: the "# Recorded" line says when, wherever it stands.
      {"GNU list: edited and saved", "UTC", "12/16/26 10:00:00", "printf abd >f && touch -d '2026-12-16 11:00:00' f",
       "CHANGED", "1 file checked: 1 changed", 1, ListKind::GnuRecorded},
      {"GNU list: bytes changed, time put back", "UTC", "12/16/26 10:00:00",
       "printf abd >f && touch -d '2026-12-16 09:59:00' f", "DAMAGED", "1 file checked: 1 damaged", 1,
       ListKind::GnuRecorded},
      {"GNU list: truncated, time kept", "UTC", "12/16/26 10:00:00",
       "touch -d '2026-12-15 08:00:00' f && cp -p f keep && truncate -s 1 f && touch -r keep f", "DAMAGED",
       "1 file checked: 1 damaged", 1, ListKind::GnuRecordedAtEnd},
      {"GNU list: restored from a copy of other content", "UTC", "12/16/26 10:00:00",
       "printf xyz >other && touch -d '2026-11-01 12:00:00' other && cp -p other f", "DAMAGED",
       "1 file checked: 1 damaged", 1, ListKind::GnuRecorded},
      {"GNU list: the earliest of two lines vouches", "UTC", "12/16/26 10:00:00",
       "printf abd >f && touch -d '2026-12-16 11:00:00' f", "CHANGED", "1 file checked: 1 changed", 1,
       ListKind::GnuRecordedTwice},
      {"BSD list: bytes changed, time put back", "UTC", "12/16/26 10:00:00",
       "printf abd >f && touch -d '2026-12-16 09:59:00' f", "DAMAGED", "1 file checked: 1 damaged", 1,
       ListKind::BsdRecorded},
      {"GNU list: unchanged", "UTC", "12/16/26 10:00:00", "touch -d '2026-12-16 09:00:00' f", "OK",
       "1 file checked: all unchanged", 0, ListKind::GnuRecorded},
      // Without the line nothing says when the digest was taken.
      {"GNU list without its line: time put back", "UTC", "12/16/26 10:00:00",
       "printf abd >f && touch -d '2026-12-16 09:59:00' f", "CHANGED", "1 file checked: 1 changed", 1,
       ListKind::Gnu},
      {"GNU list without its line: restored from a copy", "UTC", "12/16/26 10:00:00",
       "printf xyz >other && touch -d '2026-11-01 12:00:00' other && cp -p other f", "CHANGED",
       "1 file checked: 1 changed", 1, ListKind::Gnu},
  };
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string(c.zone) != "UTC" && ::access(("/usr/share/zoneinfo/" + std::string(c.zone)).c_str(), R_OK) != 0) {
      std::printf("skipped %s: no time zone data for %s\n", c.name, c.zone);
      continue;
    }
    fs::remove_all(At("c"));
    Write("c/f", "abc");
    Write("c/list.md5", ListOf(c));
    std::string out, err;
    ASSERT_EQ(Shell(c.zone, "cd c && " + std::string(c.change), out, err), 0) << err;
    const int status = Shell(c.zone, Cli("check --all c/list.md5"), out, err);
    EXPECT_EQ(status, c.status) << err;
    EXPECT_EQ(out, std::string(c.word) + " f\n");
    EXPECT_EQ(err, "c/list.md5: " + std::string(c.verdict) + "\n");
    // Exported to an md5sum list, the program's own list keeps its moment in
    // a "# Recorded" line: the export's check finds the same.
    if (c.list != ListKind::Own) continue;
    ASSERT_EQ(Shell(c.zone, Cli("export c/list.md5 >c/exported.md5"), out, err), 0) << err;
    EXPECT_EQ(Shell(c.zone, Cli("check --all c/exported.md5"), out, err), c.status) << err;
    EXPECT_EQ(out, std::string(c.word) + " f\n") << "exported";
    EXPECT_EQ(err, "c/exported.md5: " + std::string(c.verdict) + "\n") << "exported";
  }
}

TEST_F(CliDamageTest, OneChangedOneDamagedInTheSummaryTheJsonAndTheCheckRecord) {
  Write("c/edited", "abc");
  Write("c/rotted", "abc");
  Write("c/list.md5", DigestLine(kAbcDigest, ':', "12/16/26 10:00:00", "edited") + "\r\n" +
                          DigestLine(kAbcDigest, ':', "12/16/26 10:00:00", "rotted") + "\r\n");
  std::string out, err;
  ASSERT_EQ(Shell("UTC",
                  "cd c && printf 1 >edited && touch -d '2026-12-16 12:00' edited && printf 2 >rotted && "
                  "touch -d '2026-12-16 08:00' rotted",
                  out, err),
            0)
      << err;
  EXPECT_EQ(Shell("UTC", Cli("check c/list.md5"), out, err), 1);
  EXPECT_EQ(out, "CHANGED edited\nDAMAGED rotted\n");
  EXPECT_EQ(err, "c/list.md5: 2 files checked: 1 changed, 1 damaged\n");

  EXPECT_EQ(Shell("UTC", Cli("check --json c/list.md5"), out, err), 1);
  EXPECT_NE(out.find("\"files\": 2, \"unchanged\": 0, \"changed\": [\"edited\"], \"damaged\": [\"rotted\"], "
                     "\"missing\": [], \"unreadable\": []"),
            std::string::npos)
      << out;

  // The update takes the edit and keeps the damaged file's recorded digest.
  EXPECT_EQ(Shell("UTC", Cli("check --update c/list.md5"), out, err), 1);
  EXPECT_NE(err.find("provendex-cli: c/list.md5: kept the recorded digest of 1 damaged file; --accept-damaged "
                     "takes the new one\n"),
            std::string::npos)
      << err;
  std::string written = ReadBytes(At("c/list.md5"));
  EXPECT_NE(written.find(": 2 files, 1 changed, 1 damaged, 0 missing, 0 unreadable, 0 new\r\n"), std::string::npos)
      << written;
  EXPECT_NE(written.find(DigestLine(kAbcDigest, ':', "12/16/26 10:00:00", "rotted") + "\r\n"), std::string::npos)
      << written;
  EXPECT_EQ(Shell("UTC", Cli("check c/list.md5"), out, err), 1);
  EXPECT_EQ(out, "DAMAGED rotted\n");

  // record keeps it too; asked, it takes the new digest.
  EXPECT_EQ(Shell("UTC", Cli("record -o c/list.md5 c"), out, err), 1);
  EXPECT_NE(err.find("kept the recorded digest of 1 damaged file"), std::string::npos) << err;
  EXPECT_NE(ReadBytes(At("c/list.md5")).find(kAbcDigest), std::string::npos);
  EXPECT_EQ(Shell("UTC", Cli("check --update --accept-damaged c/list.md5"), out, err), 1);
  EXPECT_EQ(err.find("kept the recorded digest"), std::string::npos) << err;
  written = ReadBytes(At("c/list.md5"));
  EXPECT_EQ(written.find(kAbcDigest), std::string::npos) << written;
  EXPECT_EQ(Shell("UTC", Cli("check c/list.md5"), out, err), 0) << out << err;
}


// The lines of `text` that begin with "# Recorded ".
std::vector<std::string> RecordedLines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    if (line.rfind("# Recorded ", 0) == 0) lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// record leaves one "# Recorded" line in an md5sum list of any kind, which
// the checksum tools pass over; check judges damage by it; a write-back
// that took every digest anew replaces it, one that kept a digest it had
// leaves it as it was.
TEST_F(CliDamageTest, RecordAndUpdateLeaveARecordedLineThatTheChecksumToolsPassOver) {
  struct Kind {
    const char* options;
    const char* list;
    const char* tool;
  };
  for (const Kind& kind : {Kind{"--format=gnu", "list.md5", "md5sum"}, Kind{"--format=bsd", "list.md5", "md5sum"},
                           Kind{"--digest=sha256", "list.sha256", "sha256sum"},
                           Kind{"--digest=blake2b", "list.b2", "b2sum"}}) {
    SCOPED_TRACE(kind.options);
    fs::remove_all(At("c"));
    Write("c/a", "abc");
    Write("c/b", "abc");
    const std::string list = "c/" + std::string(kind.list);
    std::string out, err;
    const std::time_t before = std::time(nullptr);
    ASSERT_EQ(Shell("UTC", Cli("record " + std::string(kind.options) + " -o " + list + " c"), out, err), 0) << err;
    const std::time_t after = std::time(nullptr);
    std::vector<std::string> recorded = RecordedLines(ReadBytes(At(list)));
    ASSERT_EQ(recorded.size(), 1u) << ReadBytes(At(list));
    const std::optional<std::time_t> moment = RecordedLineMoment(recorded[0]);
    ASSERT_TRUE(moment) << recorded[0];
    EXPECT_GE(*moment, before);
    EXPECT_LE(*moment, after);
    EXPECT_EQ(Shell("UTC", "cd c && " + std::string(kind.tool) + " -c --strict " + kind.list, out, err), 0) << err;
    EXPECT_EQ(SortedLines(out), (std::vector<std::string>{"a: OK", "b: OK"}));

    // b rots with its time put back; a is edited.
    ASSERT_EQ(Shell("UTC", "cd c && printf abd >b && touch -d '2020-01-01' b && printf x >a", out, err), 0);
    EXPECT_EQ(Shell("UTC", Cli("check " + list), out, err), 1);
    EXPECT_EQ(SortedLines(out), (std::vector<std::string>{"CHANGED a", "DAMAGED b"}));
    EXPECT_EQ(err, list + ": 2 files checked: 1 changed, 1 damaged\n");

    // b keeps its digest, so the line keeps its moment, which vouches for it.
    EXPECT_EQ(Shell("UTC", Cli("check --update " + list), out, err), 1);
    EXPECT_EQ(RecordedLines(ReadBytes(At(list))), recorded);
    EXPECT_EQ(Shell("UTC", Cli("check " + list), out, err), 1);
    EXPECT_EQ(out, "DAMAGED b\n");
    // Taken anew, every digest is of this run: one line of its moment.
    const std::time_t updated = std::time(nullptr);
    EXPECT_EQ(Shell("UTC", Cli("check --update --accept-damaged " + list), out, err), 1);
    recorded = RecordedLines(ReadBytes(At(list)));
    ASSERT_EQ(recorded.size(), 1u) << ReadBytes(At(list));
    EXPECT_GE(RecordedLineMoment(recorded[0]).value_or(0), updated);
    EXPECT_EQ(Shell("UTC", "cd c && " + std::string(kind.tool) + " -c --strict " + kind.list, out, err), 0) << err;
    EXPECT_EQ(Shell("UTC", Cli("check " + list), out, err), 0) << out << err;
  }
}

TEST_F(CliDamageTest, AnUpdateThatKeepsADigestOfAFileNotReadKeepsTheRecordedLine) {
  Write("c/a", "abc");
  Write("c/b", "abc");
  const std::string old = "# Recorded 2020-01-01T00:00:00Z by Provendex 1.0.0";
  const std::string gnu = std::string(kAbcDigest) + "  a\n" + kAbcDigest + "  b\n";
  Write("c/list.md5", old + "\n" + gnu);
  fs::rename(At("c/b"), At("c/b.away"));
  std::string out, err;
  EXPECT_EQ(Shell("UTC", Cli("check --update c/list.md5"), out, err), 1) << err;
  std::string written = ReadBytes(At("c/list.md5"));
  EXPECT_EQ(written.rfind(old + "\n" + gnu + "# Checked ", 0), 0u) << written;
  // record too: b's line is its old one.
  EXPECT_EQ(Shell("UTC", Cli("record -o c/list.md5 c/a"), out, err), 1) << err;
  EXPECT_EQ(RecordedLines(ReadBytes(At("c/list.md5"))), std::vector<std::string>{old});

  // Back again, both are read: the old moment gives way.
  fs::rename(At("c/b.away"), At("c/b"));
  EXPECT_EQ(Shell("UTC", Cli("check --update c/list.md5"), out, err), 0) << err;
  written = ReadBytes(At("c/list.md5"));
  const std::vector<std::string> recorded = RecordedLines(written);
  ASSERT_EQ(recorded.size(), 1u) << written;
  EXPECT_NE(recorded[0], old);
}

TEST_F(CliDamageTest, OnlyALineOfItsOwnShapeSaysWhen) {
  for (const char* line : {"# Recorded 2026-12-15T06:29:08Z by Provendex 1.0.0",
                           "# Recorded 2026-12-15T06:29:08Z by Provendex 1.0.0\r"}) {
    EXPECT_EQ(RecordedLineMoment(line), std::optional<std::time_t>(1797316148)) << line;
  }
  for (const char* line : {"# Recorded 2026-12-15 06:29:08 by Provendex 1.0.0", "# Recorded by hand",
                           "# Recorded 2026-02-30T06:29:08Z by Provendex 1.0.0",
                           "# Recorded 2026-12-15T06:29:08Z by someone", "## Recorded 2026-12-15T06:29:08Z by Provendex"}) {
    EXPECT_FALSE(RecordedLineMoment(line)) << line;
  }
  EXPECT_EQ(RecordedLine(1797316148, "1.0.0"), "# Recorded 2026-12-15T06:29:08Z by Provendex 1.0.0");
}
}  // namespace
}  // namespace provendex::testing

namespace provendex::testing {
namespace {

// An md5sum list is judged for damage only once it is read whole (its
// "# Recorded" line may stand at its end): the file's recorded digest must
// still be there to keep, as must a missing file's, when the list is
// written back. A file the list names twice has one line, which keeps the
// digest the last of them recorded, and is one damaged file kept.
TEST_F(CliDamageTest, AnMd5sumListJudgedAtItsEndKeepsTheDamagedAndMissingFilesDigests) {
  const std::string otherDigest = "d16fb36f0911f878998c136191af705e";
  Write("c/rotted", "abc");
  Write("c/edited", "abc");
  const std::string entries = kAbcDigest + "  rotted\n" + kAbcDigest + "  gone\n" + kAbcDigest + "  edited\n" +
                              kAbcDigest + "  rotted\n" + otherDigest + "  gone\n";
  Write("c/list.md5", entries + RecordedLineOf("12/16/26 10:00:00") + "\n");
  std::string out, err;
  ASSERT_EQ(Shell("UTC",
                  "cd c && printf 2 >rotted && touch -d '2026-12-16 08:00' rotted && printf 1 >edited && "
                  "touch -d '2026-12-16 12:00' edited",
                  out, err),
            0)
      << err;
  EXPECT_EQ(Shell("UTC", Cli("check --update c/list.md5"), out, err), 1);
  EXPECT_NE(err.find("kept the recorded digest of 1 damaged file;"), std::string::npos) << err;
  const std::string written = ReadBytes(At("c/list.md5"));
  EXPECT_TRUE(written.starts_with(kAbcDigest + "  rotted\n" + otherDigest + "  gone\n")) << written;
  EXPECT_EQ(written.find(kAbcDigest + "  edited\n"), std::string::npos) << written;
}

}  // namespace
}  // namespace provendex::testing
