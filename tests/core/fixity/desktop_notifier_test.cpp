// The notifier's wait for the answers to its notifications, on a private
// session bus with the test server: each answer ends the wait at once, and a
// notification still shown at the end of the wait is shown again in its
// place without its action, so that a later click is not left unheard.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "shell.h"
#include "shell_run.h"
#include "temporary_folder_test.h"

namespace provendex::testing {
namespace {

class DesktopNotifierTest : public TemporaryFolderTest {
 protected:
  ShellRun Notified(const std::string& answers, const std::string& bound) {
    return RunShell("cd " + Quoted(root_) + " && env -u DBUS_SESSION_BUS_ADDRESS dbus-run-session -- " +
                        Quoted(PROVENDEX_NOTIFICATION_SERVER) + " --answers " + answers + " notes.txt -- " +
                        Quoted(PROVENDEX_NOTIFIER_TOOL) + " " + bound + " /lists/photos.md5",
                    At("run"));
  }
};

TEST_F(DesktopNotifierTest, EachAnswerEndsTheWaitAndAnUnansweredOneLosesItsAction) {
  const std::string sent = "app: Provendex\nsummary: list: 1 damaged\nbody: a.jpg\nactions: default Open open Open\n"
                           "desktop-entry: org.provendex.Provendex\n---\n";
  const struct {
    const char* answers;
    const char* bound;  // milliseconds; ten minutes where the answer must end it
    std::string opened;
    std::string notes;
  } cases[] = {
      {"click", "600000", "open /lists/photos.md5\n", sent},
      {"button", "600000", "open /lists/photos.md5\n", sent},
      {"close", "600000", "", sent},
      // Not answered within the wait: the same text again in its place, with no action.
      {"none", "0", "",
       sent + "app: Provendex\nsummary: list: 1 damaged\nbody: a.jpg\ndesktop-entry: org.provendex.Provendex\n"
              "replaces: 1\n---\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answers);
    const ShellRun run = Notified(c.answers, c.bound);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, c.opened);
    EXPECT_EQ(ReadBytes(At("notes.txt")), c.notes);
    std::remove(At("notes.txt").c_str());
  }
}

}  // namespace
}  // namespace provendex::testing
