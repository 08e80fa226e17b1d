// Writers and readers of one list at once: a second writer waits for the
// first or is refused, a list another program changed since it was read is
// not written over, readers never see a list half rewritten; and in a shared
// folder another user's files (links, temporary names, backups) are left
// alone. Each with real processes, a second user and real limits.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "list_file_fixture.h"
#include "shell.h"
#include "small_disk.h"
#include "text_lines.h"
#include "provendex/commands.h"
#include "provendex/digest_document.h"

namespace provendex::testing {
namespace {

constexpr uid_t kOtherUser = 1001;
constexpr gid_t kOtherGroup = 1001;

// A run of the command-line tool started in the background, its standard
// error on a pipe.
struct Started {
  pid_t pid = -1;
  int errors = -1;
  std::string errorText;
};

struct Finished {
  int status = -1;
  std::string err;
};

// Starts provendex-cli with `arguments` in `folder`, as `user` (root keeps
// its own), after spinning a `spin` of busy iterations: a delay that is no
// sleep, drawn from a seed.
Started Start(const std::string& folder, const std::vector<std::string>& arguments, uid_t user = 0,
              unsigned long spin = 0) {
  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    for (volatile unsigned long i = 0; i < spin; i = i + 1) {
    }
    ::dup2(pipeEnds[1], 2);
    const int nothing = ::open("/dev/null", O_RDWR);
    ::dup2(nothing, 0);
    ::dup2(nothing, 1);
    if (::chdir(folder.c_str()) != 0) std::_Exit(95);
    std::vector<std::string> words;
    if (user != 0) {
      words = {"setpriv", "--reuid=" + std::to_string(user), "--regid=" + std::to_string(user), "--clear-groups"};
    }
    words.push_back(PROVENDEX_CLI_PATH);
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    std::_Exit(96);
  }
  ::close(pipeEnds[1]);
  return {child, pipeEnds[0], {}};
}

// Reads the run's standard error until `text` appears in it; false when the
// run ended first.
bool ReadUntil(Started& run, const std::string& text) {
  char buffer[4096];
  while (run.errorText.find(text) == std::string::npos) {
    const ssize_t got = ::read(run.errors, buffer, sizeof buffer);
    if (got <= 0) return false;
    run.errorText.append(buffer, static_cast<std::size_t>(got));
  }
  return true;
}

Finished Finish(Started& run) {
  ReadUntil(run, std::string(1, '\0'));  // to the end of the stream
  ::close(run.errors);
  int raw = 0;
  ::waitpid(run.pid, &raw, 0);
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw), run.errorText};
}

Finished RunCli(const std::string& folder, const std::vector<std::string>& arguments, uid_t user = 0) {
  Started run = Start(folder, arguments, user);
  return Finish(run);
}

// The paths of the digest lines of a list, and whether every line is one.
struct ListRead {
  std::vector<std::string> paths;
  bool whole = true;
};

ListRead ReadList(const std::string& bytes) {
  ListRead read;
  for (std::string line : SplitLines(bytes)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() < kPathColumn || LineDigest(line).size() != kDigestTextWidth) read.whole = false;
    read.paths.emplace_back(LinePath(line));
  }
  return read;
}

bool Holds(const std::vector<std::string>& paths, const std::string& path) {
  return std::find(paths.begin(), paths.end(), path) != paths.end();
}

class ListWritersTest : public ListFileTest {
 protected:
  void SetUp() override {
    ListFileTest::SetUp();
    ASSERT_EQ(::chmod(root_.c_str(), 0755), 0);
  }
  void SkipUnlessRoot() {
    if (::geteuid() != 0) GTEST_SKIP() << "a second user needs root";
  }
  // A folder everyone may write, where only owners remove: /tmp's kind.
  std::string SharedFolder() {
    const std::string folder = At("shared");
    fs::create_directories(folder);
    EXPECT_EQ(::chmod(folder.c_str(), 01777), 0);
    return folder;
  }
};

// Two records of one list at once, 200 times, with a check reading it
// meanwhile. Half the rounds start with no list, half with a list that has a
// second hard link, so that every save rewrites it in place. Whatever the
// order, a run that says it recorded its files has them in the list, the
// list is always whole, and the check reads it whole.
TEST_F(ListWritersTest, TwoWritersOfOneListLoseNothingAndReadersSeeItWhole) {
  constexpr int kRounds = 200;
  constexpr unsigned long kLongestSpin = 3'000'000;
  std::mt19937 random(20261215);
  std::uniform_int_distribution<unsigned long> spin(0, kLongestSpin);
  int bothSaved = 0;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string folder = At("round" + std::to_string(round));
    for (const char* name : {"a/1", "a/2", "a/3", "b/1", "b/2", "b/3"}) WriteBytes(folder + "/" + name, name);
    const std::string list = folder + "/l.md5";
    const bool inPlace = round % 2 == 1;
    if (inPlace) {
      WriteBytes(list, Line("old") + "\r\n");
      ASSERT_EQ(::link(list.c_str(), (folder + "/second-name.md5").c_str()), 0);
    }

    Started first = Start(folder, {"record", "-q", "-o", "l.md5", "a"}, 0, spin(random));
    Started second = Start(folder, {"record", "-q", "-o", "l.md5", "b"}, 0, spin(random));
    Started reader = Start(folder, {"check", "-q", "l.md5"}, 0, spin(random));
    const Finished firstDone = Finish(first);
    const Finished secondDone = Finish(second);
    const Finished readerDone = Finish(reader);

    const ListRead result = ReadList(ReadBytes(list));
    EXPECT_TRUE(result.whole) << ReadBytes(list);
    // "old" names no file: a run that kept it says so with 1.
    const int recorded = inPlace ? 1 : 0;
    EXPECT_EQ(firstDone.status, recorded) << firstDone.err;
    EXPECT_EQ(secondDone.status, recorded) << secondDone.err;
    for (const char* path : {"a/1", "a/2", "a/3"}) {
      if (firstDone.status <= 1) EXPECT_TRUE(Holds(result.paths, path)) << path << "\n" << firstDone.err;
    }
    for (const char* path : {"b/1", "b/2", "b/3"}) {
      if (secondDone.status <= 1) EXPECT_TRUE(Holds(result.paths, path)) << path << "\n" << secondDone.err;
    }
    if (inPlace) EXPECT_TRUE(Holds(result.paths, "old"));
    bothSaved += firstDone.status == recorded && secondDone.status == recorded;
    // The check sees no list yet, the old one or a new one, never a torn one.
    EXPECT_EQ(readerDone.err.find("not understood"), std::string::npos) << readerDone.err;
    const bool noListYet = !inPlace && readerDone.err.find("cannot open list") != std::string::npos;
    // "old" names no file: the check calls it missing.
    EXPECT_TRUE(readerDone.status == 0 || noListYet || (inPlace && readerDone.status == 1)) << readerDone.err;
    fs::remove_all(folder);
  }
  EXPECT_EQ(bothSaved, kRounds);
}

// A record run that finds the list held by another writer says it waits,
// and once that writer has saved, adds its files to the list it wrote.
TEST_F(ListWritersTest, ASecondWriterWaitsAndAddsItsLinesToTheFirstOnes) {
  Write("b/1", "one");
  const std::string list = Write("l.md5", Line("kept") + "\r\n");
  DigestDocument holder(static_cast<FrontEnd&>(front_), Options());
  ASSERT_TRUE(holder.LockListForUpdate(list));
  ASSERT_TRUE(holder.OpenDigestFileLessProcessing(list));
  holder.StoreEntry(At("from-the-first"), kFixedTimestamp, kAbcDigest);

  Started waiting = Start(root_, {"record", "-q", "-o", "l.md5", "b"});
  ASSERT_TRUE(ReadUntil(waiting, "is being written by another process; waiting for it to finish."))
      << waiting.errorText;
  ASSERT_TRUE(holder.SaveDigestList(list, "", false));
  holder.UnlockList();
  const Finished done = Finish(waiting);

  EXPECT_EQ(done.status, 1) << done.err;  // "kept" and "from-the-first" name no file
  const ListRead result = ReadList(ReadBytes(list));
  EXPECT_TRUE(result.whole);
  EXPECT_EQ(result.paths, (std::vector<std::string>{"kept", "from-the-first", "b/1"}));
  EXPECT_EQ(FolderEntries(root_), (std::vector<std::string>{"b", "l.md5"}));  // the lock file is gone
}

// The window does not wait: its save is refused while another writer holds
// the list, and the list is left as it was.
TEST_F(ListWritersTest, AWindowSaveOfAListAnotherWriterHoldsIsRefused) {
  const std::string list = Write("l.md5", "old\r\n");
  ScriptedFrontEnd holderFront;
  DigestDocument holder(holderFront, Options());
  ASSERT_TRUE(holder.LockListForUpdate(list));

  DigestDocument doc(front_, Options());
  doc.StoreEntry(At("a.jpg"), kFixedTimestamp, kAbcDigest);
  doc.SetCurrentFile(list);
  commands::Save(doc);

  EXPECT_EQ(ReadBytes(list), "old\r\n");
  ASSERT_EQ(front_.boxes.size(), 1u);
  EXPECT_EQ(front_.boxes[0].text, "Unable to save digest list to " + list +
                                      ".\nIt is being written by another process; nothing was written.");
  holder.UnlockList();
  front_.boxes.clear();
  commands::Save(doc);
  EXPECT_EQ(ReadBytes(list), Line("a.jpg") + "\r\n");
}

// A list written by another program after it was read: the window asks
// before saving over it, and without a person to ask nothing is written. A
// list written anew with the very bytes this save would write is no loss.
TEST_F(ListWritersTest, AListChangedOnDiskSinceItWasReadIsNotSavedOver) {
  struct Case {
    const char* what;
    bool person;
    bool answer;
    bool sameBytes;
    bool saved;
    bool asked;
  };
  const std::vector<Case> cases = {
      {"the person says No", true, false, false, false, true},
      {"the person says Yes", true, true, false, true, true},
      {"nobody to ask", false, false, false, false, false},
      {"rewritten with the same bytes", true, false, true, true, false},
  };
  const std::string list = At("l.md5");
  for (const Case& row : cases) {
    SCOPED_TRACE(row.what);
    WriteBytes(list, Line("a.jpg") + "\r\n");
    ScriptedFrontEnd front;
    front.answers.push_back(row.answer);
    std::unique_ptr<DigestDocument> doc = row.person ? std::make_unique<DigestDocument>(front, Options())
                                                     : std::make_unique<DigestDocument>(static_cast<FrontEnd&>(front), Options());
    ASSERT_TRUE(doc->OpenDigestFileLessProcessing(list));
    if (!row.sameBytes) doc->StoreEntry(At("b.jpg"), kFixedTimestamp, kAbcDigest);
    const std::string theirs = row.sameBytes ? Line("a.jpg") + "\r\n" : "# written by another program\r\n";
    fs::remove(list);  // a new file: another inode, whatever the clock
    WriteBytes(list, theirs);

    EXPECT_EQ(doc->SaveDigestList(list, "", false), row.saved);
    EXPECT_EQ(ReadBytes(list), row.saved && !row.sameBytes ? Line("a.jpg") + "\r\n" + Line("b.jpg") + "\r\n" : theirs);
    const bool asked = !front.boxes.empty() && front.boxes[0].kind == "question";
    EXPECT_EQ(asked, row.asked);
    if (asked) {
      EXPECT_EQ(front.boxes[0].text, "The list was changed by another program since it was opened. Save over it?");
    }
    if (!row.saved) EXPECT_EQ(doc->SaveFailureCause(), "It changed on disk since it was read; nothing was written.");
    // Once saved, the list read is the one saved: a second save asks nothing.
    if (row.saved) {
      front.boxes.clear();
      EXPECT_TRUE(doc->SaveDigestList(list, "", false));
      EXPECT_TRUE(front.boxes.empty());
    }
  }
}

// A reader that meets a list being rewritten in place waits for the rewrite
// to end, and reads the whole list. Here the test is the writer: it holds
// the list's lock, as a rewrite in place does, while the list is torn.
TEST_F(ListWritersTest, AReaderWaitsForARewriteInPlaceAndReadsTheWholeList) {
  std::string whole;
  for (int i = 0; i < 50; ++i) whole += Line("file-" + std::to_string(i)) + "\r\n";
  const std::string list = Write("l.md5", whole);
  const int writer = ::open(list.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  struct flock range {};
  range.l_type = F_WRLCK;
  range.l_whence = SEEK_SET;
  ASSERT_EQ(::fcntl(writer, F_OFD_SETLK, &range), 0);
  ASSERT_EQ(::pwrite(writer, "torn", 4, 0), 4);  // half rewritten

  Started reader = Start(root_, {"check", "-q", "l.md5"});
  // The reader is waiting once the kernel lists its request as blocked.
  struct stat status {};
  ASSERT_EQ(::fstat(writer, &status), 0);
  const std::string inode = ":" + std::to_string(status.st_ino) + " ";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  bool blocked = false;
  while (!blocked && std::chrono::steady_clock::now() < deadline) {
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
      blocked |= line.find("->") != std::string::npos && line.find(inode) != std::string::npos;
    }
    int raw = 0;
    if (!blocked && ::waitpid(reader.pid, &raw, WNOHANG) == reader.pid) {
      reader.pid = -1;
      break;  // it read without waiting
    }
    ::sched_yield();
  }
  ASSERT_EQ(::pwrite(writer, whole.data(), 4, 0), 4);  // the rewrite ends
  ::close(writer);
  if (reader.pid < 0) {
    ReadUntil(reader, std::string(1, '\0'));
    FAIL() << "the reader did not wait for the rewrite: " << reader.errorText;
  }
  const Finished done = Finish(reader);
  EXPECT_TRUE(blocked);
  EXPECT_EQ(done.status, 1) << done.err;  // the files named are missing, and nothing else
  EXPECT_EQ(done.err.find("not understood"), std::string::npos) << done.err;
  EXPECT_NE(done.err.find("50 files checked: 50 missing"), std::string::npos) << done.err;
}

// A list that is there and cannot be read (write-only to its owner) is not
// written by recalc: its lines would be lost. One that is not there is made.
TEST_F(ListWritersTest, RecalcLeavesAListThatCannotBeReadAsItWas) {
  SkipUnlessRoot();
  const std::string folder = At("user");
  Write("user/a.txt", "abc");
  const std::string list = Write("user/l.md5", Line("precious") + "\r\n");
  ASSERT_EQ(::chown(folder.c_str(), kOtherUser, kOtherGroup), 0);
  ASSERT_EQ(::chown(list.c_str(), kOtherUser, kOtherGroup), 0);
  ASSERT_EQ(::chmod(list.c_str(), 0200), 0);

  const Finished unreadable = RunCli(folder, {"recalc", "a.txt", "l.md5"}, kOtherUser);
  EXPECT_EQ(unreadable.status, 2);
  EXPECT_EQ(ReadBytes(list), Line("precious") + "\r\n");
  EXPECT_NE(unreadable.err.find("l.md5 was left as it was: it exists but could not be read."), std::string::npos)
      << unreadable.err;

  const Finished created = RunCli(folder, {"recalc", "a.txt", "new.md5"}, kOtherUser);
  EXPECT_EQ(created.status, 2);  // "Error opening" the list that was not there
  const ListRead made = ReadList(ReadBytes(folder + "/new.md5"));
  ASSERT_EQ(made.paths.size(), 1u);
  EXPECT_TRUE(made.paths[0].ends_with("user/a.txt")) << made.paths[0];
}

// In a shared sticky folder, a list that is a symbolic link another user
// made is not written through, by any verb; root's own link there is.
TEST_F(ListWritersTest, ALinkAnotherUserPlantedInASharedFolderIsNotWrittenThrough) {
  SkipUnlessRoot();
  const std::string shared = SharedFolder();
  Write("dir/a.txt", "abc");
  const std::string precious = Line("dir/a.txt") + "\r\n";
  const std::string victim = Write("victim.md5", precious);
  const std::string link = shared + "/L.md5";
  const std::vector<std::vector<std::string>> runs = {
      {"record", "-q", "-o", link, "dir"},
      {"check", "-q", "--update", link},
      {"recalc", "dir", link},
  };
  for (const std::vector<std::string>& run : runs) {
    SCOPED_TRACE(run[0]);
    fs::remove(link);
    ASSERT_EQ(::symlink(victim.c_str(), link.c_str()), 0);
    ASSERT_EQ(::lchown(link.c_str(), kOtherUser, kOtherGroup), 0);
    const Finished planted = RunCli(root_, run);
    EXPECT_EQ(planted.status, 2) << planted.err;
    EXPECT_EQ(ReadBytes(victim), precious);
    EXPECT_NE(planted.err.find("is a symbolic link that user 1001 made in a shared folder, and was not followed"),
              std::string::npos)
        << planted.err;
    EXPECT_EQ(FolderEntries(root_), (std::vector<std::string>{"dir", "shared", "victim.md5"}));

    ASSERT_EQ(::lchown(link.c_str(), 0, 0), 0);  // root's own link
    const Finished own = RunCli(root_, run);
    EXPECT_LE(own.status, 1) << own.err;
    EXPECT_NE(ReadBytes(victim), precious);
    WriteBytes(victim, precious);
  }
}

// Root's save in a shared folder leaves alone what another user made there:
// a name of the form of a temporary file, and a link or FIFO in the place of
// the backup, which is not called a backup of the list.
TEST_F(ListWritersTest, OtherUsersFilesInASharedFolderAreLeftAlone) {
  SkipUnlessRoot();
  const std::string shared = SharedFolder();
  const std::string list = shared + "/L.md5";
  WriteBytes(list, "old\r\n");
  const std::string temporary = shared + "/.L.md5.deadbeef.tmp";
  WriteBytes(temporary, "theirs");
  ASSERT_EQ(::chown(temporary.c_str(), kOtherUser, kOtherGroup), 0);
  const std::string backup = list + ".provendex-backup";
  ASSERT_EQ(::symlink("/etc/passwd", backup.c_str()), 0);
  ASSERT_EQ(::lchown(backup.c_str(), kOtherUser, kOtherGroup), 0);

  DigestDocument doc(front_, Options());
  doc.StoreEntry(At("a.jpg"), kFixedTimestamp, kAbcDigest);
  ASSERT_TRUE(doc.SaveDigestList(list, "", false));
  EXPECT_EQ(ReadBytes(temporary), "theirs");
  ASSERT_EQ(front_.boxes.size(), 1u);
  EXPECT_EQ(front_.boxes[0].text, backup + ", the name of the backup of " + list +
                                      ", is taken by a symbolic link made by user 1001: it is no backup this "
                                      "program made, and was left as it is. Do not put it in the place of the list.");

  // A save that needs the backup's name is refused, and says whose it is.
  fs::remove(backup);
  ASSERT_EQ(::mkfifo(backup.c_str(), 0644), 0);
  ASSERT_EQ(::lchown(backup.c_str(), kOtherUser, kOtherGroup), 0);
  ASSERT_EQ(::link(list.c_str(), (shared + "/second.md5").c_str()), 0);  // saved in place
  const std::string before = ReadBytes(list);
  front_.boxes.clear();
  doc.StoreEntry(At("b.jpg"), kFixedTimestamp, kAbcDigest);
  EXPECT_FALSE(doc.SaveDigestList(list, "", false));
  EXPECT_EQ(ReadBytes(list), before);
  ASSERT_EQ(front_.boxes.size(), 2u);
  EXPECT_NE(front_.boxes[1].text.find("(that name is taken by no regular file (user 1001 made it))"),
            std::string::npos)
      << front_.boxes[1].text;
  EXPECT_EQ(doc.SaveFailureCause(),
            "The name of its backup, " + backup + ", is taken; the list was left as it was.");
}

// A backup left over is told of by a later run even when the list reads
// torn and is not written back; a list being rewritten by another process
// is not called interrupted.
TEST_F(ListWritersTest, ALeftoverBackupIsToldOfWhenTheListReadsTorn) {
  Write("dir/a.txt", "abc");
  const std::string list = Write("l.md5", "torn li");
  Write("l.md5.provendex-backup", Line("dir/a.txt") + "\r\n");
  const Finished recalc = RunCli(root_, {"recalc", "dir", "l.md5"});
  EXPECT_EQ(recalc.status, 2);
  EXPECT_EQ(ReadBytes(list), "torn li");
  EXPECT_NE(recalc.err.find("A backup left by an interrupted save of " + list + " was found: " + list +
                            ".provendex-backup. It holds the list as it was before that save"),
            std::string::npos)
      << recalc.err;
}

// A save that fails names the cause and what became of the list.
TEST_F(ListWritersTest, AFailedSaveNamesItsCause) {
  SkipUnlessRoot();
  Write("a.txt", "abc");
  fs::create_directories(At("root-only"));
  std::string big;
  for (int i = 0; i < 2000; ++i) big += Line("missing-" + std::to_string(i)) + "\r\n";
  const std::string bigList = Write("big.md5", big);
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    uid_t user;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"no such folder", {"record", "-q", "-o", "nodir/l.md5", "a.txt"}, 0,
       "provendex-cli: Unable to save digest list to nodir/l.md5. Its folder does not exist; nothing was created.\n"},
      {"permission denied", {"record", "-q", "-o", "root-only/l.md5", "a.txt"}, kOtherUser,
       "provendex-cli: Unable to save digest list to root-only/l.md5. Permission denied; nothing was created.\n"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.what);
    const Finished run = RunCli(root_, row.arguments, row.user);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(row.expected), std::string::npos) << run.err;
  }

  // Beyond the file-size limit, as prlimit sets it; the messages go through
  // a pipe, which the limit does not cut short.
  const std::string command = "cd " + root_ + " && set -o pipefail && prlimit --fsize=65536 " +
                              PROVENDEX_CLI_PATH + " record -q -o big.md5 a.txt 2>&1 >/dev/null | tail -n 2 >" +
                              At("errors.txt");
  const int status = std::system(("bash -c " + Quoted(command)).c_str());
  EXPECT_EQ(WEXITSTATUS(status), 2);
  EXPECT_NE(ReadBytes(At("errors.txt"))
                .find("Unable to save digest list to big.md5. File too large; the list was left as it was."),
            std::string::npos)
      << ReadBytes(At("errors.txt"));
  EXPECT_EQ(ReadBytes(bigList), big);
}

// On a full disk and a read-only one the window's message names the cause
// in place of the advice about write protection, where that is not it.
TEST_F(ListWritersTest, TheWindowNamesAFullDiskAndAReadOnlyOne) {
  SkipUnlessRoot();
  const std::string mountPoint = At("small");
  const SmallDisk disk(mountPoint);
  if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
  const std::string list = mountPoint + "/list.md5";
  const std::string old(19000, 'o');
  WriteBytes(list, old);
  DigestDocument doc(front_, Options());
  const std::string padding(100, 'p');
  for (int i = 0; i < 300; ++i) doc.StoreEntry(mountPoint + "/" + padding + std::to_string(i), kFixedTimestamp, kAbcDigest);
  doc.SetCurrentFile(list);

  commands::Save(doc);
  EXPECT_EQ(ReadBytes(list), old);
  ASSERT_FALSE(front_.boxes.empty());
  EXPECT_EQ(front_.boxes.back().text,
            "Unable to save digest list to " + list + ".\nNo space left on device; the list was left as it was.");

  WriteBytes(list, Line("a.txt") + "\r\n");
  Write("a.txt", "abc");
  ASSERT_EQ(::mount(nullptr, mountPoint.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
  const Finished readOnly = RunCli(mountPoint, {"record", "-q", "-o", "list.md5", At("a.txt")});
  EXPECT_EQ(readOnly.status, 2);
  EXPECT_NE(readOnly.err.find("Unable to save digest list to list.md5. Read-only file system; the list was left as "
                              "it was."),
            std::string::npos)
      << readOnly.err;
}

}  // namespace
}  // namespace provendex::testing
