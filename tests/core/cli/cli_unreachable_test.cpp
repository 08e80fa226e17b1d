// A collection that could not be reached: when not one file a list names is
// found and the folder that holds them all is absent, or an empty mount
// point, `check` says so in one sentence, exits 2, and leaves the list as
// it was; with some files still there, each missing one is named as ever.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "list_file_fixture.h"
#include "shell.h"
#include "shell_run.h"

namespace provendex::testing {
namespace {

class CliUnreachableTest : public ListFileTest {
 protected:
  int Check(const std::string& options, std::string& out, std::string& err) {
    const ShellRun run = RunShell(
        "cd " + Quoted(root_) + " && " + Quoted(PROVENDEX_CLI_PATH) + " check " + options + " lists/photos.md5", root_);
    out = run.out;
    err = run.err;
    return run.status;
  }

  // A list beside the disk's folder naming two files on it.
  std::string WriteList() {
    const std::string list = Line("../disk/photos/a.jpg") + "\r\n" + Line("../disk/photos/2001/b.jpg") + "\r\n";
    Write("lists/photos.md5", list);
    return list;
  }

  // `check`, `check --update` and `check --json` all say the collection at
  // `folder` could not be reached, exit 2 and leave the list as it was.
  void ExpectUnreachable(const std::string& folder, const std::string& list) {
    const std::string sentence =
        "lists/photos.md5: the collection at " + folder + " could not be reached (is the disk mounted?)";
    for (const char* options : {"", "--update", "--update --accept-damaged"}) {
      SCOPED_TRACE(options);
      std::string out, err;
      EXPECT_EQ(Check(options, out, err), 2);
      EXPECT_EQ(out, "");
      EXPECT_EQ(err, sentence + "\n");
      EXPECT_EQ(ReadBytes(At("lists/photos.md5")), list) << "no record written, no line dropped";
    }
    std::string out, err;
    EXPECT_EQ(Check("--json", out, err), 2);
    EXPECT_NE(out.find("\"error\": \"" + sentence + "\""), std::string::npos) << out;
    // The mode that writes a list back leaves it as it was too.
    const ShellRun recalc =
        RunShell("cd " + Quoted(root_) + " && " + Quoted(PROVENDEX_CLI_PATH) + " recalc lists/photos.md5", root_);
    EXPECT_EQ(recalc.status, 2);
    EXPECT_NE(recalc.err.find("the collection at " + folder + " could not be reached (is the disk mounted?)"),
              std::string::npos)
        << recalc.err;
    EXPECT_EQ(ReadBytes(At("lists/photos.md5")), list);
  }
};

TEST_F(CliUnreachableTest, AMissingFolderIsACollectionNotReached) {
  const std::string list = WriteList();
  ExpectUnreachable(At("disk/photos"), list);
}

TEST_F(CliUnreachableTest, AnEmptyFolderLeftByAnUnmountedDiskIsACollectionNotReached) {
  const std::string list = WriteList();
  Write("disk/photos/keep", "");
  ::unlink(At("disk/photos/keep").c_str());
  ExpectUnreachable(At("disk/photos"), list);
}

TEST_F(CliUnreachableTest, AnEmptyMountPointIsACollectionNotReached) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
  const std::string list = WriteList();
  fs::create_directories(At("disk"));
  if (::mount("tmpfs", At("disk").c_str(), "tmpfs", 0, "size=1m") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  }
  struct Unmount {
    std::string at;
    ~Unmount() { EXPECT_EQ(::umount(at.c_str()), 0) << std::strerror(errno); }
  } unmount{At("disk")};
  // The mount point holds nothing, so the folder of the files is absent.
  ExpectUnreachable(At("disk/photos"), list);
  ::mkdir(At("disk/photos").c_str(), 0755);
  ExpectUnreachable(At("disk/photos"), list);
}

TEST_F(CliUnreachableTest, FilesGoneFromAFolderThatIsThereAreMissingAsEver) {
  const std::string list = WriteList();
  // One file left: the other is missing.
  Write("disk/photos/a.jpg", "abc");
  std::string out, err;
  EXPECT_EQ(Check("", out, err), 1);
  EXPECT_EQ(out, "MISSING ../disk/photos/2001/b.jpg\n");
  // None left, but the folder holds other things: both are missing.
  fs::remove(At("disk/photos/a.jpg"));
  Write("disk/photos/other.jpg", "xyz");
  EXPECT_EQ(Check("", out, err), 1);
  EXPECT_EQ(out, "MISSING ../disk/photos/a.jpg\nMISSING ../disk/photos/2001/b.jpg\n");
  EXPECT_EQ(err, "lists/photos.md5: 2 files checked: 2 missing\n");
  // A folder below the list's own folder, which is there, was removed, not
  // unmounted: its files are missing.
  Write("lists/inside.md5", Line("photos/a.jpg") + "\r\n");
  const ShellRun inside =
      RunShell("cd " + Quoted(root_) + " && " + Quoted(PROVENDEX_CLI_PATH) + " check lists/inside.md5", root_);
  EXPECT_EQ(inside.status, 1);
  EXPECT_EQ(inside.out, "MISSING photos/a.jpg\n");
}

}  // namespace
}  // namespace provendex::testing
