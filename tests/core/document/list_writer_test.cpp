// Writing digest-list files: the bytes written, relative paths, the round
// trip through the reader, and saves that fail without harming the old file.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "list_file_fixture.h"
#include "small_disk.h"
#include "provendex/digest_document.h"

namespace provendex::testing {
namespace {

// A list of `count` digest lines below `folder`, each about 100 bytes long.
void FillList(DigestDocument& doc, const std::string& folder, int count) {
  for (int i = 0; i < count; ++i) {
    doc.StoreEntry(folder + "/some/deeper/folder/file-" + std::to_string(i) + ".jpg", kFixedTimestamp,
                   kAbcDigest);
  }
}

mode_t PermissionBits(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0);
  return status.st_mode & 07777;
}

TEST_F(ListFileTest, SavedListReadsBackWithEveryPathDigestAndTimestamp) {
  Write("data/a.txt", "abc");
  DigestDocument doc(front_, Options());
  doc.AddCommentLine("# made by a test");
  doc.ProcessFile(At("data/a.txt"), std::string(32, '0'), false);  // recorded with "*"
  doc.StoreEntry(At("data/sub/b.txt"), "01/02/03 04:05:06", std::string(kErrorText));
  doc.StoreEntry("/elsewhere/c.txt", kFixedTimestamp, "ffffffffffffffffffffffffffffffff");
  doc.StoreEntry(At("data/trailing blank "), kFixedTimestamp, kAbcDigest);
  const std::vector<std::string> saved = Lines(doc);
  const std::string list = At("data/list.md5");

  ASSERT_TRUE(doc.SaveDigestList(list, "", false));
  EXPECT_EQ(Lines(doc), saved);  // saving leaves the list as it was

  EXPECT_EQ(ReadBytes(list),
            "# made by a test\r\n" +
                DigestLine(kAbcDigest, '*', kFixedTimestamp, "a.txt") + "\r\n" +
                DigestLine(std::string(kErrorText), ':', "01/02/03 04:05:06", "sub/b.txt") + "\r\n" +
                DigestLine("ffffffffffffffffffffffffffffffff", ':', kFixedTimestamp, "/elsewhere/c.txt") + "\r\n" +
                Line("trailing blank ") + "\r\n");

  ScriptedFrontEnd readerFront;
  DigestDocument reader(readerFront, Options());
  ASSERT_TRUE(reader.OpenDigestFileLessProcessing(list));
  std::vector<std::string> expected = saved;
  expected[1][kMarkerColumn - 1] = ':';  // markers come back cleared
  EXPECT_EQ(Lines(reader), expected);
}

TEST_F(ListFileTest, PosixPathsAreWrittenRelativeToTheBaseFolder) {
  DigestDocument doc(front_, Options());
  for (const std::string& path : {At("lists/2001/a.jpg"), At("listsOld/c.jpg"), std::string("/other/d.jpg"),
                                  At("lists/"), At("lists//a")}) {
    doc.StoreEntry(path, kFixedTimestamp, kAbcDigest);
  }
  // The folder itself would have nothing left (a line without a path), and
  // "lists//a" less the folder would be "/a", another file: both are
  // written whole, so that reading them back gives the same path.
  const std::string expected = Line("2001/a.jpg") + "\r\n" + Line(At("listsOld/c.jpg")) + "\r\n" +
                               Line("/other/d.jpg") + "\r\n" + Line(At("lists/")) + "\r\n" +
                               Line(At("lists//a")) + "\r\n";

  fs::create_directories(At("lists"));
  ASSERT_TRUE(doc.SaveDigestList(At("lists/photos.md5"), "", false));
  EXPECT_EQ(ReadBytes(At("lists/photos.md5")), expected);
  DigestDocument reader(front_, Options());
  ASSERT_TRUE(reader.OpenDigestFileLessProcessing(At("lists/photos.md5")));
  EXPECT_EQ(Lines(reader), Lines(doc));

  // A base path other than the file written decides the folder.
  ASSERT_TRUE(doc.SaveDigestList(At("elsewhere.md5"), At("lists/photos.md5"), false));
  EXPECT_EQ(ReadBytes(At("elsewhere.md5")), ReadBytes(At("lists/photos.md5")));

  // A bare name has no folder: every line is written as it stands.
  WorkingDirectory inRoot(root_);
  ASSERT_TRUE(doc.SaveDigestList("bare.md5", "", false));
  EXPECT_EQ(ReadBytes("bare.md5"), doc.WholeText());
}

// Under the Windows rule set C:\Lists\photos.md5 is a file of that literal
// name in the working directory; the lines need no real files behind them.
TEST_F(ListFileTest, WindowsPathsAreWrittenRelativeToTheFolderOrDrive) {
  WorkingDirectory inRoot(root_);
  struct Case {
    std::string list;
    std::string path;
    std::string written;
  };
  const std::vector<Case> cases = {
      {"C:\\Lists\\photos.md5", "C:\\Lists\\2001\\a.jpg", "2001\\a.jpg"},
      {"C:\\Lists\\photos.md5", "C:\\Data\\a.jpg", "\\Data\\a.jpg"},
      {"C:\\Lists\\photos.md5", "C:\\ListsOld\\c.jpg", "\\ListsOld\\c.jpg"},
      {"C:\\Lists\\photos.md5", "D:\\a.jpg", "D:\\a.jpg"},
      {"C:\\Lists\\photos.md5", "c:\\Lists\\b.jpg", "c:\\Lists\\b.jpg"},
      {"\\\\srv\\pub\\lists\\x.md5", "\\\\srv\\pub\\lists\\a.jpg", "a.jpg"},
      {"\\\\srv\\pub\\lists\\x.md5", "\\\\srv\\pub\\data\\a.jpg", "\\data\\a.jpg"},
      {"\\\\srv\\pub\\lists\\x.md5", "\\\\srv\\other\\a.jpg", "\\\\srv\\other\\a.jpg"},
      {"\\\\srv\\pub\\lists\\x.md5", "C:\\a.jpg", "C:\\a.jpg"},
      // Shorter forms that would read back as another path are not taken.
      {"C:\\Lists\\photos.md5", "C:\\Lists\\", "\\Lists\\"},
      {"C:\\Lists\\photos.md5", "C:\\Lists\\\\a.jpg", "\\Lists\\\\a.jpg"},
      {"C:\\Lists\\photos.md5", "C:\\Lists\\/a.jpg", "\\Lists\\/a.jpg"},
      {"C:\\Lists\\photos.md5", "C:\\Lists\\D:\\a.jpg", "\\Lists\\D:\\a.jpg"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.list + " holds " + row.path);
    DigestDocument doc(front_, Options(PathRules::Windows));
    doc.StoreEntry(row.path, kFixedTimestamp, kAbcDigest);
    ASSERT_TRUE(doc.SaveDigestList(row.list, "", false));
    EXPECT_EQ(ReadBytes(row.list), Line(row.written) + "\r\n");

    // Read back through the same path: the full path again.
    DigestDocument reader(front_, Options(PathRules::Windows));
    ASSERT_TRUE(reader.OpenDigestFileLessProcessing(row.list));
    EXPECT_EQ(Lines(reader), std::vector<std::string>{Line(row.path)});
  }
}

TEST_F(ListFileTest, AnEmptyListIsAnEmptyFile) {
  const std::string list = Write("list.md5", "old content\r\n");
  DigestDocument doc(front_, Options());
  ASSERT_TRUE(doc.SaveDigestList(list, "", false));
  EXPECT_EQ(fs::file_size(list), 0u);
}

TEST_F(ListFileTest, ClearingMarkersChangesTheListBeforeTheFileIsOpened) {
  Write("a.txt", "abc");
  DigestDocument doc(front_, Options());
  doc.AddCommentLine("# selected comment");
  doc.ProcessFile(At("a.txt"), std::string(32, '0'), false);
  ASSERT_EQ(doc.Line(1)[kMarkerColumn - 1], '*');
  ASSERT_TRUE(doc.Selected(1));

  EXPECT_FALSE(doc.SaveDigestList(At("missing/list.md5"), "", true));
  EXPECT_EQ(doc.Line(1), Line(At("a.txt")));
  EXPECT_FALSE(doc.Selected(1));
  EXPECT_TRUE(doc.Selected(0));

  ASSERT_TRUE(doc.SaveDigestList(At("list.md5"), "", true));
  EXPECT_EQ(ReadBytes(At("list.md5")), "# selected comment\r\n" + Line("a.txt") + "\r\n");
}

TEST_F(ListFileTest, ASaveThatMayNotWriteLeavesEverythingAsItWas) {
  const std::string readOnly = Write("locked/read-only.md5", "old\r\n");
  ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);  // root may write it, but it is refused all the same
  const std::string folderTarget = At("locked/folder.md5");
  fs::create_directories(folderTarget + "/inside");
  const std::string fifo = At("locked/fifo.md5");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const std::vector<std::string> before = FolderEntries(At("locked"));

  DigestDocument doc(front_, Options());
  FillList(doc, root_, 3);
  for (const std::string& target : {readOnly, folderTarget, fifo, At("missing/list.md5"), std::string()}) {
    SCOPED_TRACE(target);
    EXPECT_FALSE(doc.SaveDigestList(target, "", false));
  }
  EXPECT_EQ(ReadBytes(readOnly), "old\r\n");
  EXPECT_TRUE(fs::is_directory(folderTarget + "/inside"));
  EXPECT_FALSE(fs::exists(At("missing")));
  EXPECT_EQ(FolderEntries(At("locked")), before);  // no temporary file left
}

TEST_F(ListFileTest, ASaveKeepsThePermissionBitsAndFollowsASymbolicLink) {
  const std::string list = Write("real/list.md5", "old\r\n");
  ASSERT_EQ(::chmod(list.c_str(), 0640), 0);
  fs::create_symlink(list, At("link.md5"));
  DigestDocument doc(front_, Options());
  doc.StoreEntry(At("real/a.jpg"), kFixedTimestamp, kAbcDigest);

  ASSERT_TRUE(doc.SaveDigestList(At("link.md5"), "", false));
  EXPECT_TRUE(fs::is_symlink(At("link.md5")));
  // Relative to the folder of the path given, not of the link's target.
  EXPECT_EQ(ReadBytes(list), Line("real/a.jpg") + "\r\n");
  EXPECT_EQ(PermissionBits(list), 0640u);
  EXPECT_EQ(FolderEntries(At("real")), std::vector<std::string>{"list.md5"});
}

// A folder that takes no new file, with a list in it that may be written: the
// old content cannot be kept aside, so the list is not rewritten at all, and
// the person is told why. Root may create files anywhere, so the save runs as
// an ordinary user in a child process.
TEST_F(ListFileTest, AFolderThatTakesNoNewFileRefusesTheSaveAndSaysTheListIsUntouched) {
  const std::string list = Write("closed/list.md5", "old\r\n");
  ASSERT_EQ(::chmod(list.c_str(), 0666), 0);
  ASSERT_EQ(::chmod(At("closed").c_str(), 0555), 0);
  ASSERT_EQ(::chmod(root_.c_str(), 0755), 0);

  DigestDocument doc(front_, Options());
  doc.StoreEntry(At("closed/a.jpg"), kFixedTimestamp, kAbcDigest);
  const int status = RunInChild([&] {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 3;
    if (doc.SaveDigestList(list, "", false)) return 1;
    return front_.boxes.size() == 1 &&
                   front_.boxes[0].text.find("the list was left as it was") != std::string::npos
               ? 0
               : 2;
  });
  ASSERT_EQ(status, 0);
  EXPECT_EQ(ReadBytes(list), "old\r\n");
  EXPECT_EQ(FolderEntries(At("closed")), std::vector<std::string>{"list.md5"});
}

// A write that fails part-way: the file-size limit stops the write of the new
// content (SIGXFSZ ignored, so write() reports EFBIG), in a child process so
// the limit stays there.
TEST_F(ListFileTest, AWriteThatFailsPartWayKeepsTheOldFileWhole) {
  const std::string list = Write("list.md5", "old content\r\n");
  DigestDocument doc(front_, Options());
  FillList(doc, root_, 2000);  // about 200 kB

  const int status = RunInChild([&] {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{64 * 1024, 64 * 1024};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 3;
    return doc.SaveDigestList(list, "", false) ? 0 : 1;
  });
  EXPECT_EQ(status, 1);
  EXPECT_EQ(ReadBytes(list), "old content\r\n");
  EXPECT_EQ(FolderEntries(root_), std::vector<std::string>{"list.md5"});
}

// A full disk, for real: a 64 kB tmpfs. Mounting needs privileges that a
// container may not grant; the test is skipped there (the file-size limit
// above still covers a part-way failure).
TEST_F(ListFileTest, AFullDiskKeepsTheOldFileWhole) {
  const std::string mountPoint = At("small");
  const SmallDisk disk(mountPoint);
  if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";

  const std::string list = mountPoint + "/list.md5";
  WriteBytes(list, "old content\r\n");
  DigestDocument doc(front_, Options());
  FillList(doc, root_, 2000);  // about 200 kB, more than the disk holds

  EXPECT_FALSE(doc.SaveDigestList(list, "", false));
  EXPECT_EQ(ReadBytes(list), "old content\r\n");
  EXPECT_EQ(FolderEntries(mountPoint), std::vector<std::string>{"list.md5"});

  // A list that fits is saved on the same disk.
  DigestDocument small(front_, Options());
  FillList(small, mountPoint, 10);
  ASSERT_TRUE(small.SaveDigestList(list, "", false));
  std::string expected;
  for (int i = 0; i < 10; ++i) expected += Line("some/deeper/folder/file-" + std::to_string(i) + ".jpg") + "\r\n";
  EXPECT_EQ(ReadBytes(list), expected);
}

}  // namespace
}  // namespace provendex::testing
