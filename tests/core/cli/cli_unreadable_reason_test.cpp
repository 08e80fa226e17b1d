// Why a file could not be read: on its UNREADABLE line, and in `check
// --json`, where "unreadable_reasons" maps each unreadable file to its
// reason, beside the keys that were there.
// Permissions are taken away from a second user (setpriv), as the tests run
// as root.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "list_file_fixture.h"
#include "shell.h"
#include "shell_run.h"

namespace provendex::testing {
namespace {

class CliUnreadableReasonTest : public ListFileTest {};

TEST_F(CliUnreadableReasonTest, EachUnreadableFileHasItsReason) {
  Write("c/shut", "abc");
  Write("c/a.txt", "abc");
  fs::create_directories(At("c/folder"));
  ASSERT_EQ(::mkfifo(At("c/pipe").c_str(), 0644), 0);
  Write("c/list.md5", Line("shut") + "\r\n" + Line("a.txt") + "\r\n" + Line("folder") + "\r\n" + Line("pipe") + "\r\n");
  fs::permissions(root_, fs::perms(0755));
  fs::permissions(At("c"), fs::perms(0755));
  fs::permissions(At("c/list.md5"), fs::perms(0644));
  fs::permissions(At("c/a.txt"), fs::perms(0644));
  fs::permissions(At("c/shut"), fs::perms::none);

  std::string command = "cd " + Quoted(root_) + " && ";
  if (::geteuid() == 0) command += "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  command += Quoted(PROVENDEX_CLI_PATH) + " check ";
  // The text lines say why too.
  const ShellRun text = RunShell(command + "c/list.md5", root_);
  EXPECT_EQ(text.status, 1) << text.err;
  EXPECT_EQ(text.out,
            "UNREADABLE shut: Permission denied\nUNREADABLE folder: is a folder\n"
            "UNREADABLE pipe: not a regular file\n");
  const ShellRun run = RunShell(command + "--json c/list.md5", root_);
  const std::string& out = run.out;
  EXPECT_EQ(run.status, 1) << out << run.err;
  EXPECT_NE(out.find("\"unreadable\": [\"shut\", \"folder\", \"pipe\"], \"new\": []"), std::string::npos) << out;
  EXPECT_NE(out.find(", \"unreadable_reasons\": {\"shut\": \"Permission denied\", \"folder\": \"is a folder\", "
                     "\"pipe\": \"not a regular file\"}}\n"),
            std::string::npos)
      << out;
}

}  // namespace
}  // namespace provendex::testing
