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
#include <string>
#include <vector>

#include "list_file_fixture.h"
#include "shell.h"
#include "shell_run.h"

namespace provendex::testing {
namespace {

struct DamageCase {
  const char* name;
  const char* zone;       // TZ of the tool and of touch
  const char* recorded;   // the line's timestamp, C locale
  const char* change;     // shell commands run in the folder on file f (holding "abc")
  const char* word;       // the finding printed
  const char* verdict;    // the summary after "list.md5: "
  int status;
};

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
  };
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string(c.zone) != "UTC" && ::access(("/usr/share/zoneinfo/" + std::string(c.zone)).c_str(), R_OK) != 0) {
      std::printf("skipped %s: no time zone data for %s\n", c.name, c.zone);
      continue;
    }
    fs::remove_all(At("c"));
    Write("c/f", "abc");
    Write("c/list.md5", DigestLine(kAbcDigest, ':', c.recorded, "f") + "\r\n");
    std::string out, err;
    ASSERT_EQ(Shell(c.zone, "cd c && " + std::string(c.change), out, err), 0) << err;
    const int status = Shell(c.zone, Cli("check --all c/list.md5"), out, err);
    EXPECT_EQ(status, c.status) << err;
    EXPECT_EQ(out, std::string(c.word) + " f\n");
    EXPECT_EQ(err, "c/list.md5: " + std::string(c.verdict) + "\n");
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

}  // namespace
}  // namespace provendex::testing
