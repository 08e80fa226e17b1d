// A scheduled check under the user's own service manager: the timer that
// schedule writes fires at its minute and the check leaves its record and
// reports. Needs a running user service manager (systemd --user); where none
// answers (a container, a build machine without a login session) it is
// skipped with the reason.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "provendex/schedule_manager.h"
#include "provendex/schedule_units.h"
#include "shell.h"
#include "shell_run.h"
#include "temporary_folder_test.h"

namespace provendex::testing {
namespace {

namespace fs = std::filesystem;

class CliTimerTest : public TemporaryFolderTest {
 protected:
  // The tool run in the test's folder with the person's own environment:
  // the user service manager is theirs.
  ShellRun Tool(const std::string& arguments) {
    return RunShell("cd " + Quoted(root_) + " && " + Quoted(PROVENDEX_CLI_PATH) + " " + arguments, At("tool"));
  }

  // The schedule and the drop-in go with the test, whatever its end.
  void TearDown() override {
    if (!dropIn_.empty()) {
      Tool("schedule --remove photos.md5");
      fs::remove_all(dropIn_);
      (void)!std::system("systemctl --user daemon-reload");
    }
    TemporaryFolderTest::TearDown();
  }

  bool HasRecord() { return ReadBytes(At("photos.md5")).find("# Checked ") != std::string::npos; }
  // The run's reports: one JSON and one HTML page once it has kept them.
  bool HasReports() {
    int reports = 0;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(At("reports"), ignored)) {
      const std::string name = entry.path().filename().string();
      reports += name.ends_with(".json") || name.ends_with(".html");
    }
    return reports == 2;
  }

  // Waits until `done`, woken by each write in the test's folder and in
  // reports/, for at most `bound`; whether it came to be.
  template <typename Done>
  bool Within(std::chrono::seconds bound, Done done) {
    const int watch = ::inotify_init1(IN_CLOEXEC);
    const auto mask = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MODIFY;
    if (watch < 0 || ::inotify_add_watch(watch, root_.c_str(), mask) < 0 ||
        ::inotify_add_watch(watch, At("reports").c_str(), mask) < 0) {
      ADD_FAILURE() << "cannot watch " << root_;
      return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + bound;
    bool found = done();
    while (!found && std::chrono::steady_clock::now() < deadline) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd changes{watch, POLLIN, 0};
      if (::poll(&changes, 1, static_cast<int>(left.count()) + 1) > 0) {
        char events[4096];
        (void)!::read(watch, events, sizeof events);
      }
      found = done();
    }
    ::close(watch);
    return found;
  }

  std::string dropIn_;  // the timer's drop-in folder, once the test scheduled
};

TEST_F(CliTimerTest, TheTimerFiresAtItsMinuteAndTheCheckLeavesItsRecord) {
  if (std::system("systemctl --user show-environment >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "no user service manager answers (systemctl --user): a timer cannot fire here";
  }
  Write("photos/a.jpg", "abc");
  ASSERT_EQ(Tool("record photos").status, 0);
  fs::create_directory(At("reports"));

  // The next minute by the local clock, or the one after when this one is
  // nearly over, so that the timer is started before its minute comes.
  std::time_t at = std::time(nullptr) + 60;
  std::tm local{};
  ::localtime_r(&at, &local);
  if (local.tm_sec >= 50) at += 60;
  ::localtime_r(&at, &local);
  char clock[8];
  std::snprintf(clock, sizeof clock, "%02d:%02d", local.tm_hour, local.tm_min);

  const std::string unit = ScheduleUnitName(At("photos.md5"));
  dropIn_ = UserUnitFolder() + "/" + unit + ".timer.d";
  const ShellRun scheduled = Tool(std::string("schedule --every day --at ") + clock + " --report reports photos.md5");
  ASSERT_EQ(scheduled.status, 0) << scheduled.err;
  // At its minute, not up to five minutes later: the randomized delay off
  // and the timer's accuracy a second, for this test only.
  fs::create_directories(dropIn_);
  WriteBytes(dropIn_ + "/fire-at-the-minute.conf", "[Timer]\nRandomizedDelaySec=0\nAccuracySec=1s\n");
  ASSERT_EQ(std::system(("systemctl --user daemon-reload && systemctl --user restart " + Quoted(unit + ".timer")).c_str()), 0);
  ASSERT_FALSE(HasRecord());

  EXPECT_TRUE(Within(std::chrono::seconds(150), [this] { return HasRecord() && HasReports(); }))
      << "the timer of " << clock << " did not run the check: record " << HasRecord() << ", reports " << HasReports();
}

}  // namespace
}  // namespace provendex::testing
