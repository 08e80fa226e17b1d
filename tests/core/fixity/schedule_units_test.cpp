// The units of a schedule against systemd's own tools: names as
// systemd-escape makes them, unit files that systemd-analyze verify takes
// without a word, and what is refused.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "file_bytes.h"
#include "provendex/schedule_units.h"
#include "shell.h"
#include "temporary_folder_test.h"

namespace provendex::testing {
namespace {

// What `command` printed on standard output (and standard error, with
// `andErrors`), and its exit status.
std::pair<int, std::string> Output(const std::string& command, bool andErrors = true) {
  // popen hands the text to a shell, so callers put each name through Quoted. The redirection
  // added at the end covers a single command, which is what every caller passes.
  FILE* pipe = ::popen((command + (andErrors ? " 2>&1" : " 2>/dev/null")).c_str(), "r");
  std::string out;
  char buffer[4096];
  // Each block is appended by its length, so a zero byte in the output is kept. fread returning 0
  // ends the loop.
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
  const int status = ::pclose(pipe);
  // pclose gives a wait status, not an exit code: an exit with 1 arrives as 256 and is unpacked to
  // 1. A command ended by a signal becomes -1, which no test can mistake for success.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// Names with what a unit name or a unit file must escape.
const char* const kAwkwardLists[] = {
    "/tmp/photos.md5",  "/tmp/a b/%x/\xc3\xbc.md5", "/tmp/.hidden/x-y_z:q.md5", "/.lead.md5",
    "/tmp/\xff\xfe.md5", "/tmp/q\"uo'te\\$HOME.md5", "/tmp/tab\there.md5",
};

TEST(ScheduleUnits, UnitNamesAreWhatSystemdEscapeMakes) {
  for (const std::string list : kAwkwardLists) {
    const auto [status, escaped] = Output("systemd-escape --path -- " + Quoted(list));
    ASSERT_EQ(status, 0) << escaped;
    // The tool ends its answer with a line feed, so one is added here before comparing.
    EXPECT_EQ(SystemdEscape(list, true) + "\n", escaped) << list;
    EXPECT_EQ(ScheduleUnitName(list), "provendex-check-" + SystemdEscape(list, true));
  }
  for (const std::string text : {"//a//b/", "/", "-x", "a.b"}) {
    // The same text is escaped both as a path and as a plain string, because the rules differ: as
    // a path "//a//b/" loses its extra slashes and gives "a-b", as a string each slash becomes a
    // dash.
    EXPECT_EQ(SystemdEscape(text, true) + "\n", Output("systemd-escape --path -- " + Quoted(text), false).second) << text;
    EXPECT_EQ(SystemdEscape(text, false) + "\n", Output("systemd-escape -- " + Quoted(text), false).second) << text;
  }
}

TEST(ScheduleUnits, ATooLongPathStillNamesAUnit) {
  // The path is 1 + 300 + 11 = 312 bytes, more than the 255 a file name may have.
  const std::string list = "/" + std::string(300, 'a') + "/photos.md5";
  const std::string name = ScheduleUnitName(list);
  // The 8 is the length of ".service", the longer of the two suffixes, so the name itself may have
  // at most 247 bytes.
  EXPECT_LE(name.size() + 8, 255u);
  EXPECT_TRUE(name.ends_with("photos.md5")) << name;
  // Both lists end alike and differ only in the long part, so a name shortened to its tail alone
  // would let one schedule overwrite the other.
  EXPECT_NE(name, ScheduleUnitName("/" + std::string(300, 'b') + "/photos.md5"));
}

// A suite of its own, since GoogleTest does not let TEST and TEST_F share a suite name.
class ScheduleUnitFiles : public TemporaryFolderTest {};

TEST_F(ScheduleUnitFiles, PassSystemdAnalyzeVerifyForEveryKindOfName) {
  for (const std::string list : kAwkwardLists) {
    for (const Every every : {Every::Day, Every::Week, Every::Month}) {
      // The report folder holds a percent sign, a space and a dollar sign, each special in a
      // unit's command line. The optional fields are all filled so that reading back covers them.
      const Schedule schedule{list, every, {23, 59}, PROVENDEX_CLI_PATH, "/tmp/re%ports $x", true, "me@example.org"};
      const std::string name = ScheduleUnitName(list);
      const std::string service = At(name + ".service"), timer = At(name + ".timer");
      WriteBytes(service, ServiceUnitText(schedule));
      WriteBytes(timer, TimerUnitText(schedule));
      // The verifier reads "PATH:NAME" as a file loaded under that name (a
      // name may hold ":"), so each goes by a link of a plain name.
      const std::string serviceLink = At("s.service"), timerLink = At("t.timer");
      ASSERT_EQ(::symlink(service.c_str(), serviceLink.c_str()), 0);
      ASSERT_EQ(::symlink(timer.c_str(), timerLink.c_str()), 0);
      const auto [status, said] = Output("systemd-analyze verify --man=no " + Quoted(timerLink + ":" + name + ".timer") +
                                         " " + Quoted(serviceLink + ":" + name + ".service"));
      EXPECT_EQ(status, 0) << list << "\n" << said;
      // The verifier can warn and still exit with 0, so its output, standard error included, must
      // be empty too.
      EXPECT_EQ(said, "") << list;
      // What the service holds comes back whole.
      const auto back = ScheduleOfServiceText(ServiceUnitText(schedule));
      ASSERT_TRUE(back.has_value()) << list;
      EXPECT_EQ(back->absoluteList, list);
      EXPECT_EQ(back->every, every);
      EXPECT_EQ(back->reportFolder, schedule.reportFolder);
      EXPECT_EQ(back->mailTo, schedule.mailTo);
      EXPECT_TRUE(back->notify);
      // The links have the same two names in every round, and symlink fails on a name that exists,
      // so they must go before the next one.
      for (const std::string& file : {service, timer, serviceLink, timerLink}) ::unlink(file.c_str());
    }
  }
}

TEST_F(ScheduleUnitFiles, TheVerifierCatchesAnUnescapedPercent) {
  // The oracle sees the fault the escaping prevents.
  Schedule schedule{"/tmp/a%x.md5", Every::Day, {}, PROVENDEX_CLI_PATH, {}, false, {}};
  std::string text = ServiceUnitText(schedule);
  const std::size_t escaped = text.rfind("%%x");
  ASSERT_NE(escaped, std::string::npos);
  // Taking one byte out turns "a%%x.md5" into "a%x.md5", where systemd reads "%x" as a specifier.
  text.erase(escaped, 1);
  const std::string service = At("provendex-check-x.service");
  WriteBytes(service, text);
  EXPECT_NE(Output("systemd-analyze verify --man=no " + Quoted(service)).second, "");
}

TEST(ScheduleUnits, TheTimerRunsAtTheTimeAskedAndCatchesUp) {
  const Schedule schedule{"/tmp/p.md5", Every::Week, {7, 5}, "/usr/bin/provendex-cli", {}, false, {}};
  const std::string timer = TimerUnitText(schedule);
  // The line feeds on both sides make this match a whole line. The hour 7 and minute 5 must come
  // out padded to two digits.
  EXPECT_NE(timer.find("\nOnCalendar=Mon *-*-* 07:05:00\n"), std::string::npos) << timer;
  EXPECT_NE(timer.find("\nPersistent=true\n"), std::string::npos);
  EXPECT_NE(timer.find("\nRandomizedDelaySec="), std::string::npos);
  // systemd reads each calendar as the time asked.
  for (const Every every : {Every::Day, Every::Week, Every::Month}) {
    const auto [status, said] = Output("systemd-analyze calendar " + Quoted(CalendarOf(every, {7, 5})));
    EXPECT_EQ(status, 0) << said;
    EXPECT_NE(said.find("07:05:00"), std::string::npos) << said;
  }
  const std::string service = ServiceUnitText(schedule);
  EXPECT_NE(service.find("\nNice=19\n"), std::string::npos);
  EXPECT_NE(service.find("\nIOSchedulingClass=idle\n"), std::string::npos);
  EXPECT_NE(service.find("\"check\" \"--log\""), std::string::npos) << service;
}

TEST(ScheduleUnits, TimesAndIntervalsOutsideTheAcceptedFormsAreRefused) {
  // The hour may have one digit, as in "7:05", but the minutes need two: "12:5" is refused.
  for (const char* good : {"00:00", "03:00", "7:05", "23:59"}) EXPECT_TRUE(ClockTimeNamed(good)) << good;
  for (const char* bad : {"25:00", "24:00", "12:60", "1200", "12:5", "-1:00", "ab:cd", "", ":00", "123:00", "12:000"}) {
    EXPECT_FALSE(ClockTimeNamed(bad)) << bad;
  }
  for (const char* good : {"day", "week", "month"}) EXPECT_TRUE(EveryNamed(good)) << good;
  for (const char* bad : {"fortnight", "Day", "", "days"}) EXPECT_FALSE(EveryNamed(bad)) << bad;
}

TEST(ScheduleUnits, UnitWordsComeBackByteForByte) {
  // The length is given explicitly because a string built from the bare literal would stop at the
  // zero byte, leaving "a" of "a\0b".
  for (const std::string& bytes : {std::string("plain"), std::string("%%$$\\\"x"), std::string("\x01\xff\x7f\n", 4),
                                  std::string("a\0b", 3)}) {
    EXPECT_EQ(UnitWordBytes(UnitWord(bytes)), bytes);
  }
  // A bare quote inside the word would end it early, so the word is refused, not cut to "a".
  EXPECT_FALSE(UnitWordBytes("\"a\"b\""));
  EXPECT_FALSE(UnitWordBytes("unquoted"));
}

}  // namespace
}  // namespace provendex::testing
