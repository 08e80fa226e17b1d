// A save keeps the file the user has: its owner, group, mode, hard links and
// extended attributes; in a sticky shared folder too; and where the old
// content cannot be kept safe the list is left untouched and the person told.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <fcntl.h>
#include <grp.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "list_file_fixture.h"
#include "small_disk.h"
#include "provendex/commands.h"
#include "provendex/digest_document.h"
#include "provendex/file_digest.h"
#include "provendex/file_replacement.h"

namespace provendex::testing {
namespace {

constexpr uid_t kOtherUser = 1001;
constexpr gid_t kOtherGroup = 1002;
constexpr uid_t kNobody = 65534;

struct stat StatusOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  return status;
}

// Runs `body` as the user nobody (root in CI drops its privileges for it).
int RunAsNobody(const std::function<int()>& body) {
  return RunInChild([&] {
    if (::setgroups(0, nullptr) != 0 && ::geteuid() == 0) return 90;
    if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) return 91;
    return body();
  });
}

class SaveIdentityTest : public ListFileTest {
 protected:
  void SetUp() override {
    ListFileTest::SetUp();
    if (::geteuid() != 0) GTEST_SKIP() << "giving files to other users needs root";
    ASSERT_EQ(::chmod(root_.c_str(), 0755), 0);
  }

  // The one line of the new list, unlike "old\r\n".
  void AddNewLine(DigestDocument& doc) { doc.StoreEntry(At("a.jpg"), kFixedTimestamp, kAbcDigest); }
  std::string NewContent() const { return DigestLine(kAbcDigest, ':', kFixedTimestamp, "a.jpg") + "\r\n"; }
};

TEST_F(SaveIdentityTest, OwnerGroupModeAndExtendedAttributesAreKept) {
  const std::string list = Write("list.md5", "old\r\n");
  ASSERT_EQ(::chown(list.c_str(), kOtherUser, kOtherGroup), 0);
  ASSERT_EQ(::chmod(list.c_str(), 0640), 0);
  const bool attributes = ::setxattr(list.c_str(), "user.origin", "camera", 6, 0) == 0;

  DigestDocument doc(front_, Options());
  AddNewLine(doc);
  ASSERT_TRUE(doc.SaveDigestList(list, "", false));

  EXPECT_EQ(ReadBytes(list), NewContent());
  const struct stat after = StatusOf(list);
  EXPECT_EQ(after.st_uid, kOtherUser);
  EXPECT_EQ(after.st_gid, kOtherGroup);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(FolderEntries(root_), std::vector<std::string>{"list.md5"});
  if (!attributes) GTEST_SKIP() << "no user extended attributes on this file system: " << std::strerror(errno);
  char value[16] = {};
  ASSERT_EQ(::getxattr(list.c_str(), "user.origin", value, sizeof value), 6);
  EXPECT_STREQ(value, "camera");
}

TEST_F(SaveIdentityTest, AHardLinkSeesTheNewContent) {
  const std::string list = Write("list.md5", "old content, longer than the new one ................\r\n");
  fs::create_directories(At("elsewhere"));
  const std::string otherName = At("elsewhere/same.md5");
  ASSERT_EQ(::link(list.c_str(), otherName.c_str()), 0);
  const ino_t inode = StatusOf(list).st_ino;

  DigestDocument doc(front_, Options());
  AddNewLine(doc);
  ASSERT_TRUE(doc.SaveDigestList(list, "", false));

  EXPECT_EQ(ReadBytes(list), NewContent());
  EXPECT_EQ(ReadBytes(otherName), NewContent());
  EXPECT_EQ(StatusOf(list).st_ino, inode);
  EXPECT_EQ(StatusOf(list).st_nlink, 2u);
  EXPECT_EQ(FolderEntries(root_), (std::vector<std::string>{"elsewhere", "list.md5"}));
  EXPECT_TRUE(front_.boxes.empty());
}

// A shared folder (mode 1777) and a list of another user that everyone may
// write: the rename is refused there, the rewrite in place is not.
TEST_F(SaveIdentityTest, AnotherUsersListInAStickyFolderIsSaved) {
  const std::string list = Write("shared/shared.md5", "old\r\n");
  ASSERT_EQ(::chmod(At("shared").c_str(), 01777), 0);
  ASSERT_EQ(::chown(list.c_str(), kOtherUser, kOtherGroup), 0);
  ASSERT_EQ(::chmod(list.c_str(), 0666), 0);
  const ino_t inode = StatusOf(list).st_ino;

  DigestDocument doc(front_, Options());
  AddNewLine(doc);
  const int status = RunAsNobody([&] { return doc.SaveDigestList(list, "", false) ? 0 : 1; });
  ASSERT_EQ(status, 0);

  EXPECT_EQ(ReadBytes(list), DigestLine(kAbcDigest, ':', kFixedTimestamp, At("a.jpg")) + "\r\n");
  const struct stat after = StatusOf(list);
  EXPECT_EQ(after.st_ino, inode);
  EXPECT_EQ(after.st_uid, kOtherUser);
  EXPECT_EQ(after.st_gid, kOtherGroup);
  EXPECT_EQ(after.st_mode & 07777, 0666u);
  EXPECT_EQ(FolderEntries(At("shared")), std::vector<std::string>{"shared.md5"});
}

// A backup left by a killed save is never overwritten: a save that can
// rename goes ahead and mentions it, one that would need the name is refused.
TEST_F(SaveIdentityTest, ABackupLeftByAnInterruptedSaveIsToldOfAndKept) {
  const std::string list = Write("list.md5", "torn\r\n");
  const std::string backup = Write("list.md5.provendex-backup", "old\r\n");

  DigestDocument doc(front_, Options());
  AddNewLine(doc);
  ASSERT_TRUE(doc.SaveDigestList(list, "", false));
  EXPECT_EQ(ReadBytes(list), NewContent());
  EXPECT_EQ(ReadBytes(backup), "old\r\n");
  ASSERT_EQ(front_.boxes.size(), 1u);
  EXPECT_NE(front_.boxes[0].text.find("A backup left by an interrupted save of " + list + " was found: " + backup),
            std::string::npos)
      << front_.boxes[0].text;

  WriteBytes(list, "torn\r\n");
  ASSERT_EQ(::link(list.c_str(), At("second-name.md5").c_str()), 0);  // only in place keeps the link
  front_.boxes.clear();
  EXPECT_FALSE(doc.SaveDigestList(list, "", false));
  EXPECT_EQ(ReadBytes(list), "torn\r\n");
  EXPECT_EQ(ReadBytes(backup), "old\r\n");
  ASSERT_EQ(front_.boxes.size(), 2u);  // the backup found, then why nothing was written
  EXPECT_NE(front_.boxes[1].text.find("the list was left as it was"), std::string::npos) << front_.boxes[1].text;
}

// The temporary name of a save killed between link and rename is removed by
// the next save of the list; one that a living process holds is not.
TEST_F(SaveIdentityTest, AbandonedTemporaryNamesAreRemovedAndLiveOnesKept) {
  const std::string list = Write("list.md5", "old\r\n");
  const std::string abandoned = Write(".list.md5.0123abcd.tmp", "killed\r\n");
  const std::string live = Write(".list.md5.89abcdef.tmp", "in use\r\n");
  const std::string unrelated = Write(".list.md5.notours.tmp", "someone's\r\n");
  const int holder = ::open(live.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);

  DigestDocument doc(front_, Options());
  AddNewLine(doc);
  ASSERT_TRUE(doc.SaveDigestList(list, "", false));
  ::close(holder);
  EXPECT_EQ(FolderEntries(root_),
            (std::vector<std::string>{".list.md5.89abcdef.tmp", ".list.md5.notours.tmp", "list.md5"}));
}

// A full disk, for real, on a 64 kB tmpfs: whether the new list, the backup
// or the rewrite in place is what does not fit, the old list stays whole.
TEST_F(SaveIdentityTest, AFullDiskLeavesTheOldListWhole) {
  const std::string mountPoint = At("small");
  const SmallDisk disk(mountPoint);
  if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";

  struct Case {
    const char* what;
    std::size_t oldBytes;
    std::size_t newBytes;
    bool linked;  // a second hard link: rewritten in place
  };
  // In 4 kB pages of the 16 there are: the old list, the new content beside
  // it, the backup of the old list, and the list grown to its new size.
  const std::vector<Case> cases = {
      {"the new content does not fit beside the old", 19000, 46000, false},
      {"the backup does not fit", 19000, 30000, true},
      {"the rewritten list does not fit", 7000, 38000, true},
  };
  const std::string list = mountPoint + "/list.md5";
  const std::string second = mountPoint + "/second.md5";
  for (const Case& row : cases) {
    SCOPED_TRACE(row.what);
    const std::string old(row.oldBytes, 'o');
    WriteBytes(list, old);
    fs::remove(second);
    if (row.linked) {
      ASSERT_EQ(::link(list.c_str(), second.c_str()), 0);
    }
    DigestDocument doc(front_, Options());
    const std::string padding(100, 'p');
    for (std::size_t bytes = 0; bytes < row.newBytes; bytes += 55 + padding.size() + 6) {
      doc.StoreEntry(mountPoint + "/" + padding + std::to_string(1000 + bytes % 9000), kFixedTimestamp, kAbcDigest);
    }
    front_.boxes.clear();

    EXPECT_FALSE(doc.SaveDigestList(list, "", false));
    EXPECT_EQ(ReadBytes(list), old);
    EXPECT_EQ(FolderEntries(mountPoint), row.linked ? (std::vector<std::string>{"list.md5", "second.md5"})
                                                    : std::vector<std::string>{"list.md5"});
    if (row.linked) {
      ASSERT_EQ(front_.boxes.size(), 1u);
      EXPECT_NE(front_.boxes[0].text.find("the list was left as it was"), std::string::npos)
          << front_.boxes[0].text;
    }
  }
}

// Under a file-size limit the command-line program reports the failed write
// in the usual words, exits with 2 and leaves the old list and no other file.
TEST_F(SaveIdentityTest, TheCommandLineSurvivesAFileSizeLimit) {
  std::string old;
  for (int i = 0; i < 2000; ++i) {  // about 150 kB of lines for files that are missing
    old += DigestLine(kAbcDigest, ':', kFixedTimestamp, "missing-" + std::to_string(i) + ".jpg") + "\r\n";
  }
  const std::string list = Write("list/list.md5", old);
  const std::string errors = At("errors.txt");

  const int status = RunInChild([&] {
    const rlimit limit{64 * 1024, 64 * 1024};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 90;
    std::signal(SIGXFSZ, SIG_DFL);  // as a shell hands it over
    const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int out = ::open("/dev/null", O_WRONLY);
    if (err < 0 || out < 0 || ::dup2(err, 2) < 0 || ::dup2(out, 1) < 0) return 91;
    ::execl(PROVENDEX_CLI_PATH, PROVENDEX_CLI_PATH, "--quiet", "recalc", list.c_str(), nullptr);
    return 92;
  });
  EXPECT_EQ(status, 2);
  EXPECT_NE(ReadBytes(errors).find("Unable to save digest list to " + list), std::string::npos)
      << ReadBytes(errors);
  EXPECT_EQ(ReadBytes(list), old);
  EXPECT_EQ(FolderEntries(At("list")), std::vector<std::string>{"list.md5"});
}

// Calculate List Digest makes its temporary file writable by its owner,
// whatever the umask says.
TEST_F(ListFileTest, TheListDigestWorksUnderAUmaskThatForbidsWriting) {
  WorkingDirectory inRoot(root_);
  DigestDocument doc(front_, Options());
  doc.StoreEntry(At("a.jpg"), kFixedTimestamp, kAbcDigest);
  const mode_t previous = ::umask(0222);
  commands::CalculateListDigest(doc);
  ::umask(previous);

  ASSERT_EQ(front_.boxes.size(), 1u);
  EXPECT_EQ(front_.boxes[0].kind, "input");
  ASSERT_EQ(front_.inputValues.size(), 1u);
  WriteBytes(At("expected.md5"), doc.WholeText());
  std::string expected;
  ASSERT_TRUE(FileDigest(At("expected.md5"), expected));
  EXPECT_EQ(front_.inputValues[0], expected);
  EXPECT_EQ(FolderEntries(root_), std::vector<std::string>{"expected.md5"});
}

// A file written only as a new file (a run's report) never takes the place
// of one that has its name: there before it began, or made by another
// process while it was written; either is told as the name being taken.
TEST_F(ListFileTest, ANewFileOnlyNeverReplacesAFileOfItsName) {
  struct Case {
    const char* name;
    bool before;  // the other file is there before Begin, else made before Commit
  };
  for (const Case& c : {Case{"there before", true}, Case{"made meanwhile", false}}) {
    SCOPED_TRACE(c.name);
    const std::string path = At(std::string("report-") + (c.before ? "a" : "b") + ".json");
    if (c.before) WriteBytes(path, "another run's");
    FileReplacement file(path);
    file.SetNewFileOnly();
    const bool begun = file.Begin();
    EXPECT_EQ(begun, !c.before);
    if (begun) {
      WriteBytes(path, "another run's");
      EXPECT_TRUE(file.Append("this run's"));
      EXPECT_FALSE(file.Commit());
    }
    EXPECT_TRUE(file.NameTaken());
    EXPECT_EQ(ReadBytes(path), "another run's");
  }
  // With the name free it is made.
  FileReplacement file(At("report-c.json"));
  file.SetNewFileOnly();
  ASSERT_TRUE(file.Begin() && file.Append("this run's") && file.Commit());
  EXPECT_FALSE(file.NameTaken());
  EXPECT_EQ(ReadBytes(At("report-c.json")), "this run's");
  EXPECT_EQ(FolderEntries(root_), (std::vector<std::string>{"report-a.json", "report-b.json", "report-c.json"}));
}

}  // namespace
}  // namespace provendex::testing
