// Saves killed at random moments: a child saves two large lists in turn over
// the same file until it is killed with SIGKILL; after every kill the list
// must be whole (old or new), or its old content whole in the documented
// backup, and nothing else may be left in the folder. Both ways of saving are
// killed: the rename, and the rewrite in place (the list has a second link).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "list_file_fixture.h"
#include "provendex/digest_document.h"

namespace provendex::testing {
namespace {

constexpr int kKillsPerWay = 150;
constexpr int kLinesPerList = 10000;  // about 1 MB

bool IsTemporaryName(const std::string& name) {
  return name.starts_with(".list.md5.") && name.ends_with(".tmp");
}

class SaveCrashTest : public ListFileTest {
 protected:
  void Fill(DigestDocument& doc, const std::string& tag) {
    for (int i = 0; i < kLinesPerList; ++i) {
      doc.StoreEntry(At("photos/" + tag + "/picture-" + std::to_string(i) + ".jpg"), kFixedTimestamp, kAbcDigest);
    }
  }

  // Starts a child that saves `first` and `second` in turn to `list` for ever.
  pid_t StartSaving(DigestDocument& first, DigestDocument& second, const std::string& list) {
    int ready[2];
    EXPECT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(ready[0]);
      static_cast<void>(::write(ready[1], "r", 1));
      for (;;) {
        first.SaveDigestList(list, "", false);
        second.SaveDigestList(list, "", false);
      }
    }
    ::close(ready[1]);
    char byte = 0;
    EXPECT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    return child;
  }
};

TEST_F(SaveCrashTest, AKilledSaveLeavesAWholeListOrItsWholeBackup) {
  DigestDocument first(front_, Options());
  DigestDocument second(front_, Options());
  Fill(first, "first");
  Fill(second, "second-and-longer");
  const std::string list = At("lists/list.md5");
  const std::string backup = list + ".provendex-backup";
  fs::create_directories(At("lists"));
  fs::create_directories(At("links"));
  ASSERT_TRUE(first.SaveDigestList(list, "", false));
  const std::string firstBytes = ReadBytes(list);
  ASSERT_TRUE(second.SaveDigestList(list, "", false));
  const std::string secondBytes = ReadBytes(list);
  const auto whole = [&](const std::string& bytes) { return bytes == firstBytes || bytes == secondBytes; };

  std::mt19937 random(20261215);
  int backupsLeft = 0;
  int tornWithBackup = 0;
  int linkRenameLeftovers = 0;
  for (const bool inPlace : {false, true}) {
    SCOPED_TRACE(inPlace ? "rewritten in place" : "renamed");
    const std::string otherName = At("links/list.md5");
    if (inPlace) {
      ASSERT_EQ(::link(list.c_str(), otherName.c_str()), 0);
    }
    // Kill moments spread over about two saves of this way after the child starts.
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(first.SaveDigestList(list, "", false));
    const auto oneSave = std::chrono::nanoseconds(std::chrono::steady_clock::now() - started).count();
    std::uniform_int_distribution<long> delayNs(0, 2 * oneSave);
    for (int kill = 0; kill < kKillsPerWay; ++kill) {
      const pid_t child = StartSaving(first, second, list);
      const timespec delay{0, delayNs(random)};
      ::nanosleep(&delay, nullptr);
      ::kill(child, SIGKILL);
      ::waitpid(child, nullptr, 0);

      bool backupLeft = false;
      for (const std::string& name : FolderEntries(At("lists"))) {
        if (name == "list.md5") continue;
        if (name == "list.md5.provendex-backup") {
          backupLeft = true;
        } else if (IsTemporaryName(name)) {
          // Linked in for the instant between link and rename: whole, and
          // removed by the next save.
          ++linkRenameLeftovers;
          EXPECT_TRUE(whole(ReadBytes(At("lists/" + name)))) << name;
        } else {
          ADD_FAILURE() << "left in the folder after kill " << kill << ": " << name;
        }
      }
      const std::string now = ReadBytes(list);
      if (backupLeft) {
        ASSERT_TRUE(whole(ReadBytes(backup))) << "kill " << kill;
        ++backupsLeft;
        if (!whole(now)) ++tornWithBackup;
        // What the person does: put the old content back, remove the backup.
        WriteBytes(list, ReadBytes(backup));
        fs::remove(backup);
      } else {
        ASSERT_TRUE(whole(now)) << "kill " << kill << ": " << now.size() << " bytes";
      }
      if (inPlace) {
        struct stat listStatus {}, otherStatus {};
        ASSERT_EQ(::stat(list.c_str(), &listStatus), 0);
        ASSERT_EQ(::stat(otherName.c_str(), &otherStatus), 0);
        ASSERT_EQ(listStatus.st_ino, otherStatus.st_ino) << "kill " << kill;
      }
    }
  }
  // One more save leaves the list alone in its folder.
  ASSERT_TRUE(first.SaveDigestList(list, "", false));
  EXPECT_EQ(FolderEntries(At("lists")), std::vector<std::string>{"list.md5"});
  std::printf("kills: %d; backups left: %d, of them beside a torn list: %d; link-rename leftovers: %d\n",
              2 * kKillsPerWay, backupsLeft, tornWithBackup, linkRenameLeftovers);
}

}  // namespace
}  // namespace provendex::testing
