// The folder walker on real trees made in a temporary folder. The order of
// entries inside one folder is whatever readdir delivers, so the expected
// events are built from a description of the tree, taking only the order of
// siblings from readdir.
#include "provendex/tree_walker.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "deep_folder_chain.h"
#include "temporary_folder_test.h"

// The walker's own rule for one entry, tested where the listing's type field
// does not reach: file systems that leave it "unknown".
#include "entry_kind.h"

namespace provendex {
namespace {

namespace fs = std::filesystem;

// One entry of a tree to make: what it is on disk and how the walker must
// treat it.
struct Node {
  // Make creates each kind with a different system call. AppendExpected treats only Folder
  // differently, and for the other kinds goes by `reported`.
  enum class Kind { File, Folder, Fifo, Symlink };
  std::string name;
  Kind kind = Kind::File;
  std::vector<Node> children;  // Folder only
  // Stored in the link as given, so a relative target is resolved from the folder that holds the
  // link.
  std::string linkTarget;      // Symlink only
  // Not consulted for a Folder, which gets its "dir" event whatever this says.
  bool reported = true;        // false for a link that leads to a folder
};

// These helpers fill Node in the order of its members, so a new member must be added at its end or
// in each of them.
Node File(std::string name) { return {std::move(name), Node::Kind::File, {}, {}, true}; }
Node Folder(std::string name, std::vector<Node> children) {
  return {std::move(name), Node::Kind::Folder, std::move(children), {}, true};
}
Node Fifo(std::string name) { return {std::move(name), Node::Kind::Fifo, {}, {}, true}; }
// A link reported as a file: to a file, or dangling.
Node LinkAsFile(std::string name, std::string target) {
  return {std::move(name), Node::Kind::Symlink, {}, std::move(target), true};
}
Node LinkToFolder(std::string name, std::string target) {
  return {std::move(name), Node::Kind::Symlink, {}, std::move(target), false};
}

// Creates the described nodes below `folder`, which must exist and be given without a trailing
// "/". It returns void because gtest's fatal ASSERT_ macros need that. Such a failure ends only
// the call it happens in, so an outer call goes on with its next node.
void Make(const std::string& folder, const std::vector<Node>& children) {
  for (const Node& node : children) {
    const std::string path = folder + "/" + node.name;
    switch (node.kind) {
      case Node::Kind::File:
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before the next entry is made.
        std::ofstream(path) << node.name;
        break;
      case Node::Kind::Folder:
        ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path;
        // Parent before children: mkdir and the other calls fail where the enclosing folder is
        // missing.
        Make(path, node.children);
        break;
      case Node::Kind::Fifo:
        // Opening a FIFO for reading blocks until a writer comes, so a walker that opened its
        // entries would hang here.
        ASSERT_EQ(mkfifo(path.c_str(), 0644), 0) << path;
        break;
      case Node::Kind::Symlink:
        // symlink does not look at the target. Links may therefore dangle, or be made before the
        // sibling they point to.
        ASSERT_EQ(symlink(node.linkTarget.c_str(), path.c_str()), 0) << path;
        break;
    }
  }
}

// The names of a folder in the order readdir delivers them.
std::vector<std::string> ListingOrder(const std::string& folder) {
  // The expected events match the walker's only if the folder is left unchanged between this
  // listing and the walk, as the order is then taken to be the same.
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  // A folder that cannot be opened gives an empty list, which AppendExpected reports as a wrong
  // size if the folder should have children.
  if (dir == nullptr) return names;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  return names;
}

// The events a complete walk of `folder` (ending in "/") must raise.
void AppendExpected(const std::string& folder, const std::vector<Node>& children, bool recurse,
                    std::vector<std::string>& events) {
  const std::vector<std::string> order = ListingOrder(folder);
  // A described child missing from the disk shows up only in this count, since the loop below goes
  // through the names on disk.
  EXPECT_EQ(order.size(), children.size()) << folder;
  for (const std::string& name : order) {
    const Node* node = nullptr;
    for (const Node& child : children) {
      if (child.name == name) node = &child;
    }
    if (node == nullptr) {
      // Not fatal, so the remaining names are still compared.
      ADD_FAILURE() << "unexpected entry " << folder << name;
      continue;
    }
    const std::string path = folder + name;
    if (node->kind == Node::Kind::Folder) {
      events.push_back("dir " + path);
      // Without recursion a folder yields its "dir" alone: "begin" and "end" belong to entering
      // it.
      if (recurse) {
        events.push_back("begin " + path);
        AppendExpected(path + "/", node->children, recurse, events);
        events.push_back("end " + path);
      }
    } else if (node->reported) {
      // A link that leads to a folder reaches neither branch and so leaves no event at all.
      events.push_back("file " + path);
    }
  }
}

// `startDir` must end in "/", because names are appended to it directly. The tree must already be
// on disk when this is called, and still whole.
std::vector<std::string> Expected(const std::string& startDir, const std::vector<Node>& tree,
                                  bool recurse = true) {
  std::vector<std::string> events;
  AppendExpected(startDir, tree, recurse, events);
  return events;
}

// `events` up to and including the first one equal to `last`.
std::vector<std::string> UpTo(const std::vector<std::string>& events, const std::string& last) {
  std::vector<std::string> prefix;
  for (const std::string& event : events) {
    prefix.push_back(event);
    if (event == last) return prefix;
  }
  // Without a match the whole list is returned, with the failure recorded, so the caller's
  // comparison still runs.
  ADD_FAILURE() << "no event " << last;
  return prefix;
}

// `prefix` followed by the "end" of every folder it entered and did not leave,
// innermost first: what an aborted walk raises on its way out.
std::vector<std::string> LeavingOpenFolders(std::vector<std::string> prefix) {
  // Replays the prefix with a stack of entered folders. After "begin /t/A", "begin /t/A/B", "file
  // /t/A/B/f1" the stack holds /t/A and /t/A/B, so "end /t/A/B" and then "end /t/A" are appended.
  std::vector<std::string> open;
  for (const std::string& event : prefix) {
    if (event.rfind("begin ", 0) == 0) open.push_back(event.substr(6));
    // The path is not compared: the events come from a well-nested walk, so an "end" closes the
    // folder entered last.
    if (event.rfind("end ", 0) == 0) open.pop_back();
  }
  while (!open.empty()) {
    prefix.push_back("end " + open.back());
    open.pop_back();
  }
  return prefix;
}

// Gives an empty string when there is no file event; UpTo would then find no match and fail the
// test.
std::string FirstFileEvent(const std::vector<std::string>& events) {
  for (const std::string& event : events) {
    if (event.rfind("file ", 0) == 0) return event;
  }
  return {};
}

// Both the recording handler and the expected lists use this, so the two texts cannot drift apart.
// ENOENT, 2 on Linux, for /t/X gives "unlisted /t/X 2".
std::string Unlisted(const std::string& path, int errorNumber) {
  return "unlisted " + path + " " + std::to_string(errorNumber);
}

// The events of a complete walk with the subtree of `folder` replaced by the
// report that it could not be listed: what a walk past it raises.
std::vector<std::string> WithUnlisted(const std::vector<std::string>& complete, const std::string& folder,
                                      int errorNumber) {
  std::vector<std::string> events;
  for (const std::string& event : complete) {
    // The space ties the match to the start of the path and the "/" to what lies below the folder.
    // For /t/X/A this drops "file /t/X/A/x1" but keeps "end /t/X/A", and would keep a sibling such
    // as /t/X/AB.
    if (event.find(" " + folder + "/") != std::string::npos) continue;
    events.push_back(event);
    // The report goes between the folder's "begin" and its "end", both of which stay.
    if (event == "begin " + folder) events.push_back(Unlisted(folder, errorNumber));
  }
  return events;
}

// Reads Linux's /proc. The count includes the descriptor the iterator itself holds open, so only
// differences between two calls mean anything.
int OpenDescriptors() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

// Fixture with one walker set to start at root_, and a log of its events as text. A test that
// needs a different handler assigns it after RecordAll, which replaces all five; calling RecordAll
// again restores the plain recording.
class TreeWalkerTest : public testing::TemporaryFolderTest {
 protected:
  void SetUp() override {
    // The base's set-up goes first, as the lines below read root_.
    TemporaryFolderTest::SetUp();
    startDir_ = root_ + "/";
    walker_.SetStartDir(root_);
  }

  // Records every event of `walker_`, each as "<kind> <path>".
  void RecordAll() {
    auto record = [this](const char* kind) {
      // `kind` is captured by value because the handler outlives the call that made it. The
      // pointer stays good since it is given string literals.
      return [this, kind](TQelTreeWalker& sender, const std::string& path) {
        EXPECT_EQ(&sender, &walker_);
        events_.push_back(std::string(kind) + " " + path);
      };
    };
    walker_.OnDirFound = record("dir");
    walker_.OnBeginRecurse = record("begin");
    walker_.OnEndRecurse = record("end");
    walker_.OnFileFound = record("file");
    // Written out separately because this handler also takes an error number, which `record` has
    // no parameter for.
    walker_.OnFolderNotListed = [this](TQelTreeWalker& sender, const std::string& path, int errorNumber) {
      EXPECT_EQ(&sender, &walker_);
      events_.push_back(Unlisted(path, errorNumber));
    };
  }

  // Every reported path lies below the start folder and has no trailing "/".
  void ExpectWellFormedPaths() const {
    for (const std::string& event : events_) {
      // Takes everything after the first space. An "unlisted" event would keep its error number
      // here, so this suits walks in which every folder could be listed.
      const std::string path = event.substr(event.find(' ') + 1);
      EXPECT_EQ(path.rfind(startDir_, 0), 0u) << path;
      EXPECT_GT(path.size(), startDir_.size()) << path;
      EXPECT_NE(path.back(), '/') << path;
    }
  }

  // The start folder with its trailing "/", as the walker stores it. A test that moves the
  // walker's start and then uses Expected has to change this too.
  std::string startDir_;
  TQelTreeWalker walker_;
  std::vector<std::string> events_;
};

// Seven files and four folders, with four entries at the top. The names with a leading dot check
// that hidden entries are treated like others.
const std::vector<Node> kDepthThree = {
    File("top.txt"),
    File(".hidden"),
    Folder(".cache", {File("inner.txt")}),
    Folder("A", {File("a.txt"), Folder("B", {File("b.txt"), Folder("C", {File("c1.txt"), File("c2.txt")})})}),
};

// Only "/" counts as a separator: "a//" stays as it is and a backslash does not end a path. An
// empty value stays empty, since adding "/" would turn it into the root folder.
TEST(TreeWalkerStartDir, AppendsTheSeparatorOnlyWhereMissing) {
  const struct {
    const char* value;
    const char* stored;
  } cases[] = {
      {"/data", "/data/"}, {"/data/", "/data/"}, {"", ""},          {"/", "/"},
      {"rel", "rel/"},     {"a//", "a//"},       {"C:\\Data", "C:\\Data/"},
  };
  TQelTreeWalker walker;
  for (const auto& c : cases) {
    walker.SetStartDir(c.value);
    EXPECT_EQ(walker.StartDir(), c.stored) << c.value;
  }
}

TEST(TreeWalkerStartDir, DefaultsToAnEmptyStartAndRecursion) {
  TQelTreeWalker walker;
  EXPECT_EQ(walker.StartDir(), "");
  EXPECT_TRUE(walker.Recurse());
  EXPECT_FALSE(walker.Aborted());
}

TEST_F(TreeWalkerTest, ReportsATreeOfDepthThreeInNestedListingOrder) {
  Make(root_, kDepthThree);
  RecordAll();
  EXPECT_TRUE(walker_.Walk());
  EXPECT_EQ(events_, Expected(startDir_, kDepthThree));
  ExpectWellFormedPaths();
  EXPECT_FALSE(walker_.Aborted());

  // The walker keeps its settings and walks again the same way.
  const std::vector<std::string> first = events_;
  // The log belongs to the test, not the walker, so it must be emptied before the second walk.
  events_.clear();
  EXPECT_TRUE(walker_.Walk());
  EXPECT_EQ(events_, first);
}

TEST_F(TreeWalkerTest, WithoutRecursionReportsOnlyTheStartFolder) {
  Make(root_, kDepthThree);
  RecordAll();
  walker_.SetRecurse(false);
  EXPECT_TRUE(walker_.Walk());
  EXPECT_EQ(events_, Expected(startDir_, kDepthThree, /*recurse=*/false));
  EXPECT_EQ(events_.size(), 4u);  // two files, two folders
}

// The other handlers stay unset here: the walker must manage without them and still enter every
// folder.
TEST_F(TreeWalkerTest, WithOnlyOnFileFoundReportsEveryFile) {
  Make(root_, kDepthThree);
  walker_.OnFileFound = [this](TQelTreeWalker&, const std::string& path) { events_.push_back("file " + path); };
  EXPECT_TRUE(walker_.Walk());
  std::vector<std::string> files;
  for (const std::string& event : Expected(startDir_, kDepthThree)) {
    if (event.rfind("file ", 0) == 0) files.push_back(event);
  }
  // Checks the filter itself, so that two empty lists cannot pass as equal.
  EXPECT_EQ(files.size(), 7u);
  EXPECT_EQ(events_, files);
}

// Shows also that the start folder gets no "dir", "begin" or "end" of its own.
TEST_F(TreeWalkerTest, EmptyFolderGivesTrueAndNoEvent) {
  RecordAll();
  EXPECT_TRUE(walker_.Walk());
  EXPECT_TRUE(events_.empty());
}

TEST_F(TreeWalkerTest, EmptyStartDirGivesFalseNoEventAndClearsAborted) {
  Make(root_, kDepthThree);
  RecordAll();
  walker_.SetStartDir("");
  // Sets the flag beforehand, so the last check proves that even a walk refused for its empty
  // start clears it.
  walker_.Abort();
  EXPECT_FALSE(walker_.Walk());
  EXPECT_TRUE(events_.empty());
  EXPECT_FALSE(walker_.Aborted());
}

TEST_F(TreeWalkerTest, StartThatCannotBeListedGivesFalseAndIsReported) {
  Make(root_, {File("plain.txt")});
  RecordAll();
  // The second path already ends in "/" and the first gets one from SetStartDir, yet both are
  // expected in the report without it.
  for (const std::string& start : {root_ + "/missing", root_ + "/plain.txt/"}) {
    walker_.SetStartDir(start);
    EXPECT_FALSE(walker_.Walk()) << start;
  }
  EXPECT_EQ(events_, (std::vector<std::string>{Unlisted(root_ + "/missing", ENOENT),
                                                Unlisted(root_ + "/plain.txt", ENOTDIR)}));
}

TEST_F(TreeWalkerTest, AbortOnTheFirstFileLeavesEveryLevelAfterItsCurrentEntry) {
  // Every file lies two folders deep, and every folder holds more after the
  // first file, whichever order the listing gives.
  const std::vector<Node> tree = {
      Folder("A", {Folder("B", {File("f1"), File("f2")}), Folder("C", {File("g1"), File("g2")})}),
      Folder("D", {Folder("E", {File("h1"), File("h2")}), File("d1")}),
  };
  Make(root_, tree);
  RecordAll();
  walker_.OnFileFound = [this](TQelTreeWalker& sender, const std::string& path) {
    events_.push_back("file " + path);
    sender.Abort();
  };
  // An abort is not a failure: Walk still gives true, and only Aborted tells the two endings
  // apart.
  EXPECT_TRUE(walker_.Walk());
  EXPECT_TRUE(walker_.Aborted());

  const std::vector<std::string> complete = Expected(startDir_, tree);
  const std::string firstFile = FirstFileEvent(complete);
  // The expected log is the complete walk cut after the first file, plus an "end" for each folder
  // still open. If A, B and f1 are listed first, that is dir A, begin A, dir B, begin B, file f1,
  // end B, end A.
  EXPECT_EQ(events_, LeavingOpenFolders(UpTo(complete, firstFile)));

  // The next walk starts afresh.
  RecordAll();
  events_.clear();
  EXPECT_TRUE(walker_.Walk());
  EXPECT_FALSE(walker_.Aborted());
  EXPECT_EQ(events_, complete);
}

TEST_F(TreeWalkerTest, AbortOnAFolderStillEntersItAndHandlesItsFirstEntry) {
  const std::vector<Node> tree = {
      Folder("A", {File("a1"), File("a2")}),
      Folder("Z", {File("z1"), File("z2")}),
  };
  Make(root_, tree);
  RecordAll();
  // The flag is set before the folder is entered, yet one entry inside is still handled, because
  // the abort takes effect only after an entry. The folder's second file and the other folder stay
  // unreported.
  walker_.OnDirFound = [this](TQelTreeWalker& sender, const std::string& path) {
    events_.push_back("dir " + path);
    sender.Abort();
  };
  EXPECT_TRUE(walker_.Walk());
  EXPECT_TRUE(walker_.Aborted());

  const std::string folder = root_ + "/" + ListingOrder(root_).front();
  const std::string firstEntry = folder + "/" + ListingOrder(folder).front();
  const std::vector<std::string> expected = {"dir " + folder, "begin " + folder, "file " + firstEntry,
                                             "end " + folder};
  EXPECT_EQ(events_, expected);
}

TEST_F(TreeWalkerTest, AbortOutsideAWalkIsClearedByTheNextWalk) {
  Make(root_, {File("one")});
  RecordAll();
  walker_.Abort();
  EXPECT_TRUE(walker_.Aborted());
  EXPECT_TRUE(walker_.Walk());
  EXPECT_FALSE(walker_.Aborted());
  EXPECT_EQ(events_, std::vector<std::string>{"file " + startDir_ + "one"});
}

// A folder below the start that cannot be listed: its "dir" and "begin" come,
// then the report with the reason and its "end"; the walk goes on with the
// rest of the tree and gives false.
const std::vector<Node> kWithDoomedFolder = {
    File("z1"),
    Folder("X", {File("y1"), Folder("A", {File("x1")}), File("y2")}),
    File("z2"),
};

TEST_F(TreeWalkerTest, AFolderThatCannotBeListedIsReportedAndTheWalkGoesOn) {
  // Three ways for a listing to fail after the folder was found, each giving its own error number.
  enum class Way { RemovedOnBeginRecurse, ReplacedByAFileOnDirFound, NoPermission };
  const struct {
    const char* name;
    Way way;
    int errorNumber;
  } cases[] = {
      {"removed once found", Way::RemovedOnBeginRecurse, ENOENT},
      {"replaced by a file once found", Way::ReplacedByAFileOnDirFound, ENOTDIR},
      {"no permission", Way::NoPermission, EACCES},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Root lists any folder: provendex-cli's test drops privileges for this.
    if (c.way == Way::NoPermission && geteuid() == 0) continue;
    // Each case damages the tree, so it is made anew. On the first round there is nothing to
    // remove, which these calls accept without throwing.
    fs::remove_all(root_ + "/X");
    fs::remove(root_ + "/z1");
    fs::remove(root_ + "/z2");
    Make(root_, kWithDoomedFolder);
    const std::string doomed = root_ + "/X/A";
    // Worked out before the walk, since Expected lists the folder that the walk is about to lose.
    const std::vector<std::string> expected =
        WithUnlisted(Expected(startDir_, kWithDoomedFolder), doomed, c.errorNumber);

    events_.clear();
    // Also drops the handler of the previous case, which holds a reference to that round's
    // `doomed`.
    RecordAll();
    switch (c.way) {
      case Way::RemovedOnBeginRecurse:
        walker_.OnBeginRecurse = [&](TQelTreeWalker&, const std::string& path) {
          events_.push_back("begin " + path);
          // By now the folder has been reported and announced but not yet opened, so opening it
          // fails with ENOENT.
          if (path == doomed) fs::remove_all(doomed);
        };
        break;
      case Way::ReplacedByAFileOnDirFound:
        walker_.OnDirFound = [&](TQelTreeWalker&, const std::string& path) {
          events_.push_back("dir " + path);
          if (path == doomed) {
            fs::remove_all(doomed);
            // The same path now names a plain file, so opening it as a folder fails with ENOTDIR.
            std::ofstream(doomed) << "now a file";
          }
        };
        break;
      case Way::NoPermission:
        ASSERT_EQ(chmod(doomed.c_str(), 0), 0);
        break;
    }
    const bool walked = walker_.Walk();
    // Gives back access so that the folder can be deleted later. The result is ignored because in
    // the first case the path no longer exists.
    chmod(doomed.c_str(), 0755);
    EXPECT_FALSE(walked);
    EXPECT_FALSE(walker_.Aborted());
    EXPECT_EQ(events_, expected);
  }
}

TEST_F(TreeWalkerTest, AFolderWhosePathIsTooLongIsReportedAndTheWalkGoesOn) {
  Make(root_, {File("a"), Folder("b", {File("c")})});
  // With Linux's PATH_MAX of 4096 the last argument is 4096 / 200 + 2 = 22. That many names of 200
  // bytes come to 4400, past the limit even without separators.
  const testing::DeepFolderChain chain(root_, std::string(200, 'd'), PATH_MAX / 200 + 2);
  RecordAll();
  EXPECT_FALSE(walker_.Walk());

  std::vector<std::string> unlisted, files;
  int begins = 0, ends = 0;
  for (const std::string& event : events_) {
    if (event.starts_with("unlisted ")) unlisted.push_back(event);
    if (event.starts_with("file ")) files.push_back(event);
    begins += event.starts_with("begin ");
    ends += event.starts_with("end ");
  }
  // Exactly one report: nothing deeper is tried once a folder cannot be listed.
  EXPECT_EQ(unlisted, std::vector<std::string>{Unlisted(chain.FirstTooLong(), ENAMETOOLONG)});
  // The listing may give "a" and "b" in either order, so the files are sorted to match the fixed
  // list.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"file " + startDir_ + "a", "file " + startDir_ + "b/c"}));
  // The folder that could not be listed must get its "end" as well.
  EXPECT_EQ(begins, ends);
}

TEST_F(TreeWalkerTest, LinksToFoldersAreSkippedAndOtherOddEntriesAreFiles) {
  const std::vector<Node> tree = {
      Folder("A", {File("f.txt"), LinkToFolder("up", ".."), LinkToFolder("self", "."),
                   LinkToFolder("absolute", root_)}),
      LinkAsFile("to-file", "A/f.txt"),
      LinkAsFile("dangling", "nothing-here"),
      Fifo("pipe"),
  };
  Make(root_, tree);
  RecordAll();
  // Followed, the links "up", "self" and "absolute" would lead back into the tree again and again.
  EXPECT_TRUE(walker_.Walk());
  const std::vector<std::string> expected = Expected(startDir_, tree);
  EXPECT_EQ(expected.size(), 7u);  // A's three events, f.txt and the three odd files
  EXPECT_EQ(events_, expected);
  ExpectWellFormedPaths();
}

TEST_F(TreeWalkerTest, AStartFolderReachedThroughALinkIsWalked) {
  const std::vector<Node> inside = {File("x.txt"), Folder("sub", {File("y.txt")})};
  Make(root_, {Folder("real", inside), LinkToFolder("link", "real")});
  walker_.SetStartDir(root_ + "/link");
  // Kept in step with the walker: the reported paths go through the link's name, not the name of
  // the folder behind it.
  startDir_ = root_ + "/link/";
  RecordAll();
  EXPECT_TRUE(walker_.Walk());
  EXPECT_EQ(events_, Expected(startDir_, inside));
  // x.txt, the three events of "sub", and y.txt.
  EXPECT_EQ(events_.size(), 5u);
}

TEST_F(TreeWalkerTest, EntryKindIsTheSameWithAndWithoutTheListedType) {
  using walker::EntryKind;
  Make(root_, {Folder("folder", {}), File("file"), LinkToFolder("to-folder", "folder"),
               LinkToFolder("to-root", root_), LinkAsFile("to-file", "file"), LinkAsFile("dangling", "nowhere"),
               Fifo("pipe")});
  const struct {
    const char* name;
    EntryKind kind;
  } cases[] = {
      {"folder", EntryKind::Folder},          {"file", EntryKind::File},     {"to-folder", EntryKind::LinkToFolder},
      {"to-root", EntryKind::LinkToFolder},   {"to-file", EntryKind::File},  {"dangling", EntryKind::File},
      {"pipe", EntryKind::File},
  };
  std::map<std::string, unsigned char> listedTypes;
  DIR* dir = opendir(root_.c_str());
  ASSERT_NE(dir, nullptr);
  while (const dirent* entry = readdir(dir)) listedTypes[entry->d_name] = entry->d_type;
  closedir(dir);
  for (const auto& c : cases) {
    const std::string path = startDir_ + c.name;
    // DT_UNKNOWN forces the decision to be made from the path; the next check passes the type
    // readdir gave. Both must agree.
    EXPECT_EQ(walker::KindOfEntry(path, DT_UNKNOWN), c.kind) << c.name;
    // at() throws for a name the listing lacked, where [] would insert 0, which is DT_UNKNOWN, and
    // quietly repeat the check above.
    EXPECT_EQ(walker::KindOfEntry(path, listedTypes.at(c.name)), c.kind) << c.name;
  }
  // Listed, then gone before it is looked at: still reported as a file.
  EXPECT_EQ(walker::KindOfEntry(startDir_ + "vanished", DT_UNKNOWN), EntryKind::File);
}

TEST_F(TreeWalkerTest, NamesThatAreNotUtf8AreKeptByteForByte) {
  const std::vector<Node> tree = {
      File("caf\xe9.txt"),
      Folder("\xff\xfe dir", {File("x\x80y")}),
  };
  Make(root_, tree);
  RecordAll();
  EXPECT_TRUE(walker_.Walk());
  EXPECT_EQ(events_, Expected(startDir_, tree));
  // Looks for the nested path spelled out byte by byte, apart from the comparison above, whose
  // names pass through the test's own listing.
  bool sawDeepName = false;
  for (const std::string& event : events_) {
    if (event == "file " + startDir_ + "\xff\xfe dir/x\x80y") sawDeepName = true;
  }
  EXPECT_TRUE(sawDeepName);
}

TEST_F(TreeWalkerTest, NoListingStaysOpenAfterAWalkHoweverItEnds) {
  Make(root_, kWithDoomedFolder);
  const std::string doomed = root_ + "/X/A";
  // The baseline for all four endings. It is taken before the first walk, so a descriptor leaked
  // by one walk shows in that walk's check.
  const int before = OpenDescriptors();

  walker_.OnFileFound = [](TQelTreeWalker&, const std::string&) {};
  EXPECT_TRUE(walker_.Walk());
  EXPECT_EQ(OpenDescriptors(), before) << "complete walk";

  walker_.OnFileFound = [](TQelTreeWalker& sender, const std::string&) { sender.Abort(); };
  EXPECT_TRUE(walker_.Walk());
  EXPECT_EQ(OpenDescriptors(), before) << "aborted walk";

  // The exception leaves Walk while listings are open, so they must be closed as it passes
  // through. The same walker is then used again.
  walker_.OnFileFound = [](TQelTreeWalker&, const std::string&) { throw std::runtime_error("handler failed"); };
  EXPECT_THROW(walker_.Walk(), std::runtime_error);
  EXPECT_EQ(OpenDescriptors(), before) << "handler threw";

  walker_.OnFileFound = nullptr;
  // This ending comes last because it removes a folder from the tree.
  walker_.OnBeginRecurse = [&](TQelTreeWalker&, const std::string& path) {
    if (path == doomed) fs::remove_all(doomed);
  };
  EXPECT_FALSE(walker_.Walk());
  EXPECT_EQ(OpenDescriptors(), before) << "failed walk";
}

TEST_F(TreeWalkerTest, AHandlerThatWalksAnotherFolderLeavesThePathsOfTheWalkUnderWay) {
  // Each path is built in place over the one before it: a walk started from
  // a handler, with the same walker, must not write over the outer walk's.
  Make(root_, kDepthThree);
  // Placed beside root_, not inside it, so the outer walk does not meet it. That also means the
  // test has to remove it itself at the end.
  const std::string other = root_ + "-other";
  fs::create_directory(other);
  Make(other, {Folder("deeper-than-any-outer-name", {File("inner-file-with-a-long-name")})});
  std::vector<std::string> outerFiles, innerFiles;
  bool inner = false;
  walker_.OnFileFound = [&](TQelTreeWalker& sender, const std::string& path) {
    (inner ? innerFiles : outerFiles).push_back("file " + path);
    // Starts the second walk once, from a file in the middle of the tree. The `inner` check keeps
    // the nested walk's own file from starting another.
    if (inner || path != startDir_ + "A/a.txt") return;
    inner = true;
    // This changes the start of the walker still in use; the outer walk must finish from its own
    // paths regardless.
    sender.SetStartDir(other);
    sender.Walk();
    // Walk returns only when the nested walk is done, so a plain flag is enough to sort the files
    // between the two lists.
    inner = false;
  };
  EXPECT_TRUE(walker_.Walk());
  // Uses the fixture's startDir_, as the walker's own start now points to the other folder.
  std::vector<std::string> expected = Expected(startDir_, kDepthThree);
  std::erase_if(expected, [](const std::string& event) { return event.rfind("file ", 0) != 0; });
  EXPECT_EQ(outerFiles, expected);
  EXPECT_EQ(innerFiles,
            std::vector<std::string>{"file " + other + "/deeper-than-any-outer-name/inner-file-with-a-long-name"});
  fs::remove_all(other);
}

}  // namespace
}  // namespace provendex
