// The verbs of provendex-cli end to end (record, check, diff), run in a
// temporary folder: what they print on each stream, what they write, and
// their exit status.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "list_file_fixture.h"
#include "provendex/file_digest.h"
#include "shell.h"
#include "shell_run.h"
#include "text_lines.h"

namespace provendex::testing {
namespace {

using VerbRun = ShellRun;

class CliVerbTest : public ListFileTest {
 protected:
  // Runs the tool with `arguments` in the temporary folder; `asNobody` drops
  // root's privileges first, so that a folder without permissions stays shut.
  VerbRun Run(const std::vector<std::string>& arguments, bool asNobody = false) {
    return RunShell(CliCommand(root_, arguments, asNobody ? AsNobodyPrefix() : ""), root_);
  }

  void MakePhotos() {
    Write("photos/a.jpg", "abc");
    Write("photos/2001/b.jpg", "xyz");
  }

};

TEST_F(CliVerbTest, RecordChangeCheckAndDiff) {
  MakePhotos();
  const VerbRun record = Run({"record", "photos"});
  EXPECT_EQ(record.status, 0) << record.err;
  EXPECT_EQ(record.out, "");
  EXPECT_EQ(record.err, "Recorded 2 files (6 bytes) in photos.md5\n");
  const std::string list = ReadBytes(At("photos.md5"));
  EXPECT_NE(list.find("900150983cd24fb0d6963f7d28e17f72 : "), std::string::npos) << list;
  EXPECT_NE(list.find(" : photos/a.jpg\r\n"), std::string::npos) << list;
  EXPECT_NE(list.find(" : photos/2001/b.jpg\r\n"), std::string::npos) << list;

  const VerbRun clean = Run({"check", "photos.md5"});
  EXPECT_EQ(clean.status, 0) << clean.err;
  EXPECT_EQ(clean.out, "");
  EXPECT_EQ(clean.err, "photos.md5: 2 files checked: all unchanged\n");
  EXPECT_EQ(ReadBytes(At("photos.md5")), list) << "check writes nothing without --update";

  Write("photos/a.jpg", "abd");
  fs::remove(At("photos/2001/b.jpg"));
  Write("photos/c.jpg", "new");
  const VerbRun dirty = Run({"check", "--new", "photos.md5"});
  EXPECT_EQ(dirty.status, 1);
  EXPECT_EQ(SortedLines(dirty.out),
            (std::vector<std::string>{"CHANGED photos/a.jpg", "MISSING photos/2001/b.jpg", "NEW photos/c.jpg"}));
  EXPECT_EQ(dirty.err, "photos.md5: 2 files checked: 1 changed, 1 missing, 1 new\n");

  const VerbRun all = Run({"check", "--all", "photos.md5"});
  EXPECT_EQ(all.status, 1);
  EXPECT_EQ(SortedLines(all.out), (std::vector<std::string>{"CHANGED photos/a.jpg", "MISSING photos/2001/b.jpg"}));

  Write("photos/2001/b.jpg", "xyz");
  Write("saved/before.md5", list);  // the list as first recorded
  const VerbRun again = Run({"record", "photos"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.err, "Recorded 3 files (9 bytes) in photos.md5; 1 changed since recorded\n");
  const VerbRun diff = Run({"diff", "saved/before.md5", "photos.md5"});
  EXPECT_EQ(diff.status, 1);
  EXPECT_EQ(diff.out, "ADDED photos/c.jpg\nCHANGED photos/a.jpg\n");
  EXPECT_EQ(diff.err, "saved/before.md5 -> photos.md5: 1 added, 1 changed; 1 file the same\n");
  const VerbRun same = Run({"diff", "photos.md5", "photos.md5"});
  EXPECT_EQ(same.status, 0);
  EXPECT_EQ(same.out, "");
  EXPECT_EQ(same.err, "photos.md5 -> photos.md5: the same 3 files with the same digests\n");
}

TEST_F(CliVerbTest, CheckAllListsEveryFileAndTellsMissingFromUnreadable) {
  Write("c/a.txt", "abc");
  ASSERT_EQ(::mkfifo(At("c/pipe").c_str(), 0644), 0);
  Write("c/list.md5", DigestLine(kAbcDigest, ':', kFixedTimestamp, "a.txt") + "\r\n" +
                          DigestLine(kAbcDigest, ':', kFixedTimestamp, "pipe") + "\r\n" +
                          DigestLine(kAbcDigest, ':', kFixedTimestamp, "gone.txt") + "\r\n");
  const VerbRun run = Run({"check", "--all", "c/list.md5"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "OK a.txt\nUNREADABLE pipe: not a regular file\nMISSING gone.txt\n");
  EXPECT_EQ(run.err,
            "provendex-cli: cannot read file pipe: not a regular file\n"
            "c/list.md5: 3 files checked: 1 missing, 1 unreadable\n");
}

TEST_F(CliVerbTest, CheckUpdateAppendsACheckRecordAndKeepsTheDigestsOfFilesNotRead) {
  Write("c/a.txt", "abd");
  const std::string goneLine = DigestLine(kAbcDigest, ':', kFixedTimestamp, "gone.txt");
  Write("c/list.md5", DigestLine(kAbcDigest, ':', kFixedTimestamp, "a.txt") + "\r\n" + goneLine + "\r\n");
  const VerbRun run = Run({"check", "--update", "c/list.md5"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "CHANGED a.txt\nMISSING gone.txt\n");
  const std::vector<std::string> lines = SortedLines(ReadBytes(At("c/list.md5")));
  ASSERT_EQ(lines.size(), 3u);
  // Sorted: the comment line comes first.
  EXPECT_TRUE(lines[0].starts_with("# Checked ")) << lines[0];
  EXPECT_TRUE(lines[0].ends_with(" by Provendex 1.0.0: 2 files, 1 changed, 1 missing, 0 unreadable, 0 new\r"))
      << lines[0];
  EXPECT_EQ(lines[0].size(), std::string("# Checked 2026-12-15T04:20:11Z").size() +
                                 std::string(" by Provendex 1.0.0: 2 files, 1 changed, 1 missing, 0 unreadable, 0 new\r").size());
  EXPECT_TRUE(lines[1].ends_with(" : a.txt\r")) << lines[1];
  EXPECT_EQ(lines[1][kMarkerColumn - 1], ':') << "written back with the markers cleared";
  EXPECT_EQ(lines[2], goneLine + "\r");

  // The list stays a list: the record is an ordinary comment line.
  const VerbRun recheck = Run({"check", "c/list.md5"});
  EXPECT_EQ(recheck.out, "MISSING gone.txt\n");
}

TEST_F(CliVerbTest, JsonNamesEveryByteAndTextPrintsThemAsTheyAre) {
  const std::string odd = "caf\xe9 \"q\"\\.txt";  // Latin-1, not UTF-8
  Write("c/" + odd, "abc");
  Write("c/\xc3\xa9t\xc3\xa9.txt", "abc");  // valid UTF-8 stays as it is
  Write("c/list.md5", "");
  const VerbRun text = Run({"check", "--new", "c/list.md5"});
  EXPECT_EQ(SortedLines(text.out), (std::vector<std::string>{"NEW " + odd, "NEW \xc3\xa9t\xc3\xa9.txt"}));

  const VerbRun json = Run({"check", "--new", "--json", "c/list.md5"});
  EXPECT_EQ(json.status, 1);
  EXPECT_EQ(json.out,
            "{\"list\": \"c/list.md5\", \"files\": 0, \"unchanged\": 0, \"changed\": [], \"missing\": [], "
            "\"unreadable\": [], \"new\": [\"caf\\udce9 \\\"q\\\"\\\\.txt\", \"\xc3\xa9t\xc3\xa9.txt\"], "
            "\"unlisted_folders\": [], \"bytes\": 0, \"seconds\": " +
                json.out.substr(json.out.rfind(' ') + 1));
  EXPECT_TRUE(json.out.ends_with("}\n"));
}

TEST_F(CliVerbTest, AFolderThatCannotBeListedIsNamedAndTheWalkGoesOn) {
  Write("c/locked/x.txt", "abc");
  Write("c/open/y.txt", "abc");
  Write("c/list.md5", "");
  for (const char* folder : {"", "c", "c/open"}) fs::permissions(At(folder), fs::perms(0755));
  fs::permissions(At("c/open/y.txt"), fs::perms(0644));
  fs::permissions(At("c/list.md5"), fs::perms(0644));
  fs::permissions(At("c/locked"), fs::perms::none);
  const VerbRun run = Run({"check", "--new", "c/list.md5"}, /*asNobody=*/true);
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(SortedLines(run.out), (std::vector<std::string>{"NEW open/y.txt", "UNLISTED-FOLDER locked"}));
  EXPECT_NE(run.err.find("cannot list folder locked: Permission denied\n"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("c/list.md5: 0 files checked: 1 new, 1 unlisted folder\n"), std::string::npos) << run.err;

  // Recording the same tree names the folder once, as the walk meets it.
  fs::permissions(At("c"), fs::perms::all);
  const VerbRun record = Run({"record", "-o", "c/again.md5", "c"}, /*asNobody=*/true);
  EXPECT_EQ(record.status, 1) << record.err;
  const std::size_t named = record.err.find("cannot list folder ");
  ASSERT_NE(named, std::string::npos) << record.err;
  EXPECT_EQ(record.err.find("cannot list folder ", named + 1), std::string::npos) << record.err;
  EXPECT_NE(record.err.find("locked: Permission denied\n"), std::string::npos) << record.err;
  EXPECT_NE(record.err.find("; 1 folder not listed\n"), std::string::npos) << record.err;
}

TEST_F(CliVerbTest, RecordIntoAnExistingListKeepsItsLinesAndAddsTheNewFiles) {
  MakePhotos();
  Write("elsewhere.txt", "xyz");
  const std::string goneLine = DigestLine(kAbcDigest, ':', kFixedTimestamp, "photos/gone.jpg");
  Write("photos.md5", "# my comment\r\n" + DigestLine(kAbcDigest, ':', kFixedTimestamp, "./elsewhere.txt") +
                          "\r\n" + DigestLine(kAbcDigest, ':', kFixedTimestamp, "photos/a.jpg") + "\r\n" +
                          goneLine + "\r\n");
  const VerbRun run = Run({"record", "-o", "photos.md5", "photos"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.err,
            "provendex-cli: missing: photos/gone.jpg\n"
            "Recorded 4 files (9 bytes) in photos.md5; 1 changed since recorded; 1 could not be read\n");
  const std::string list = ReadBytes(At("photos.md5"));
  const std::vector<std::string> lines = SortedLines(list);
  ASSERT_EQ(lines.size(), 5u) << list;
  EXPECT_TRUE(list.starts_with("# my comment\r\n")) << list;
  EXPECT_NE(list.find(" : elsewhere.txt\r\n"), std::string::npos) << list;
  EXPECT_NE(list.find(" : photos/a.jpg\r\n"), std::string::npos) << list;
  EXPECT_NE(list.find(" : photos/2001/b.jpg\r\n"), std::string::npos) << list;
  EXPECT_NE(list.find(goneLine + "\r\n"), std::string::npos) << "the recorded digest of a missing file stays";
  EXPECT_EQ(list.find(" * "), std::string::npos) << "written with the markers cleared";
}

// A list kept inside the folder it records changes with every save: recorded
// as a file of the collection, every later check would call it changed.
TEST_F(CliVerbTest, AListInsideTheFolderItRecordsIsNoFileOfItsOwn) {
  MakePhotos();
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE("record run " + std::to_string(run));
    const VerbRun record = Run({"record", "-o", "photos/photos.md5", "photos"});
    EXPECT_EQ(record.status, 0) << record.err;
    EXPECT_EQ(record.err, "Recorded 2 files (6 bytes) in photos/photos.md5\n");
  }
  const std::string list = ReadBytes(At("photos/photos.md5"));
  EXPECT_EQ(list.find("photos.md5\r\n"), std::string::npos) << list;
  const VerbRun check = Run({"check", "photos/photos.md5"});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  EXPECT_EQ(check.err, "photos/photos.md5: 2 files checked: all unchanged\n");
}

TEST_F(CliVerbTest, ExitStatusOfEachKindOfFailure) {
  MakePhotos();
  Write("a.md5", "");
  Write("odd/line\nbreak.txt", "abc");  // a name no list file can hold
  Write("notes.md5", "my notes\nabout the photos\n");
  Write("binary.md5", std::string("\x01\x02\xff\x00\x7f\n\x03\n", 8));
  const std::string partly = DigestLine(kAbcDigest, ':', kFixedTimestamp, "photos/a.jpg") + "\r\ngarbage\r\n";
  Write("partly.md5", partly);
  // An end-of-file byte ends the list; a second line after it is not read.
  Write("cut.md5", DigestLine(kAbcDigest, ':', kFixedTimestamp, "photos/a.jpg") + "\r\n\x1A" +
                       DigestLine(kAbcDigest, ':', kFixedTimestamp, "photos/b.jpg") + "\r\n");
  const std::string leftAsItWas =
      "provendex-cli: partly.md5 was left as it was: writing it back would drop the lines that were not understood.\n";
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string said = "";  // a part of standard error
  };
  const std::vector<Case> cases = {
      {{"record", "photos", "a.md5"}, 2},           // two paths and no -o
      {{"record", "photos/a.jpg"}, 2},              // a file has no list of its own name
      {{"record"}, 2},                              // nothing named
      {{"record", "-o", "no/such/x.md5", "photos"}, 2},  // the list cannot be written
      {{"record", "-o", "b.md5", "photos", "gone"}, 1},  // a path that cannot be read
      {{"check"}, 2},
      {{"check", "--bogus", "a.md5"}, 2},
      {{"check", "missing.md5"}, 2},
      {{"check", "photos"}, 2},                     // a folder is no list
      {{"check", "a.md5", "missing.md5"}, 2},
      {{"diff", "a.md5"}, 2},
      {{"diff", "a.md5", "missing.md5"}, 2},
      {{"check", "--help"}, 0},
      // A list with lines not understood is never written back, and is no
      // list at all when nothing in it was understood.
      {{"check", "partly.md5"}, 1, "partly.md5: 1 file checked: 1 line not understood\n"},
      {{"check", "--update", "partly.md5"}, 2, leftAsItWas},
      {{"record", "-o", "partly.md5", "photos"}, 2, leftAsItWas},
      {{"check", "notes.md5"}, 2, "provendex-cli: cannot read list notes.md5: nothing in it was understood\n"},
      {{"check", "--json", "binary.md5"}, 2, "cannot read list binary.md5: nothing in it was understood\n"},
      {{"check", "notes.md5", "a.md5"}, 2, "a.md5: 0 files checked: all unchanged\n"},
      {{"diff", "a.md5", "partly.md5"}, 1, "; 1 line of partly.md5 not understood\n"},
      {{"diff", "partly.md5", "partly.md5"}, 1, "the same 1 file with the same digests; 1 line of partly.md5"},
      {{"diff", "notes.md5", "a.md5"}, 2, "cannot read list notes.md5: nothing in it was understood\n"},
      {{"diff", "cut.md5", "cut.md5"}, 1, "the same 1 file with the same digests; cut.md5 was not read to its end"},
      {{"record", "-o", "odd.md5", "odd"}, 1, "Recorded 1 file (3 bytes) in odd.md5; 1 line not stored\n"},
  };
  for (const auto& [arguments, status, said] : cases) {
    std::string shown;
    for (const std::string& argument : arguments) shown += argument + " ";
    SCOPED_TRACE(shown);
    const VerbRun run = Run(arguments);
    EXPECT_EQ(run.status, status) << run.err;
    if (status == 2) {
      EXPECT_FALSE(run.err.empty());
    }
    EXPECT_NE(run.err.find(said), std::string::npos) << run.err;
  }
  EXPECT_FALSE(fs::exists(At("photos/a.jpg.md5")));
  EXPECT_EQ(ReadBytes(At("partly.md5")), partly);
  EXPECT_EQ(ReadBytes(At("notes.md5")), "my notes\nabout the photos\n");
}

// With --json, a diff that cannot be made still gives one object, saying why.
TEST_F(CliVerbTest, AFailedDiffGivesAnObjectWithItsError) {
  Write("a.md5", kAbcDigest + "  a\n");
  Write("b.sha256", std::string(64, '0') + "  a\n");
  const struct {
    std::string newList;
    std::string error;
  } cases[] = {
      {"missing.md5", "cannot open list missing.md5: No such file or directory"},
      {"b.sha256", "a.md5 holds MD5 digests and b.sha256 holds SHA-256 digests; lists of two kinds cannot be compared"},
  };
  for (const auto& [newList, error] : cases) {
    SCOPED_TRACE(newList);
    const VerbRun run = Run({"diff", "--json", "a.md5", newList});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "{\"old\": \"a.md5\", \"new\": \"" + newList + "\", \"error\": \"" + error + "\"}\n");
    EXPECT_NE(run.err.find(error), std::string::npos) << run.err;
  }
}

TEST_F(CliVerbTest, AListNamedTwiceIsCheckedOnceAndAFileNamedRecordStaysReachable) {
  Write("record", "abc");
  Write("a.md5", DigestLine(kAbcDigest, ':', kFixedTimestamp, "record") + "\r\n");
  const VerbRun twice = Run({"check", "a.md5", "./a.md5"});
  EXPECT_EQ(twice.status, 0);
  EXPECT_EQ(twice.err, "a.md5: 1 file checked: all unchanged\n"
                       "provendex-cli: ./a.md5 is named more than once; checked once\n");
  // The desktop program's command line, with a file named like a verb.
  const VerbRun plain = Run({"./record"});
  EXPECT_EQ(plain.status, 0) << plain.err;
  EXPECT_TRUE(plain.out.starts_with(kAbcDigest)) << plain.out;
}

TEST_F(CliVerbTest, DiffComparesPathsRelativeToEachListsFolderAndTellsMoves) {
  const std::string one = "11111111111111111111111111111111";
  const std::string two = "22222222222222222222222222222222";
  Write("old/photos.md5", DigestLine(one, ':', kFixedTimestamp, "a.jpg") + "\r\n" +
                              DigestLine(two, ':', kFixedTimestamp, "b.jpg") + "\r\n");
  Write("new/photos.md5", DigestLine(one, ':', kFixedTimestamp, "a.jpg") + "\r\n" +
                              DigestLine(two, ':', kFixedTimestamp, "2001/b.jpg") + "\r\n");
  const VerbRun text = Run({"diff", "old/photos.md5", "new/photos.md5"});
  EXPECT_EQ(text.status, 1);
  EXPECT_EQ(text.out, "MOVED b.jpg -> 2001/b.jpg\n");
  const VerbRun json = Run({"diff", "--json", "old/photos.md5", "new/photos.md5"});
  EXPECT_EQ(json.out,
            "{\"old\": \"old/photos.md5\", \"new\": \"new/photos.md5\", \"added\": [], \"removed\": [], "
            "\"changed\": [], \"moved\": [{\"from\": \"b.jpg\", \"to\": \"2001/b.jpg\"}]}\n");
}

// A list kept apart from the files it names, its names relative to another
// folder (as a package's list names files below "/"): -C takes them from there.
TEST_F(CliVerbTest, CheckWithABaseFolderResolvesTheNamesOfEveryListAgainstIt) {
  const std::string xyz = "d16fb36f0911f878998c136191af705e";
  Write("tree/a", "abd");  // recorded as "abc"
  Write("tree/sub/b", "xyz");
  const std::string list = kAbcDigest + "  a\n" + xyz + "  sub/b\n" + kAbcDigest + "  sub/gone\n";
  Write("info/tree.md5sums", list);
  Write("info/other.md5sums", xyz + "  sub/b\n");
  Write("not-a-folder", "");
  const std::vector<std::string> problems = {"CHANGED a", "MISSING sub/gone"};
  for (const std::vector<std::string>& base : std::vector<std::vector<std::string>>{
           {"-C", "tree"}, {"--base=tree"}, {"--base", "tree"}, {"-C", "./tree/"}, {"-C", At("tree")}}) {
    SCOPED_TRACE(base[0] + " " + base.back());
    std::vector<std::string> arguments = {"check"};
    arguments.insert(arguments.end(), base.begin(), base.end());
    arguments.insert(arguments.end(), {"info/tree.md5sums", "info/other.md5sums"});
    const VerbRun run = Run(arguments);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(SortedLines(run.out), problems);
    EXPECT_EQ(run.err,
              "info/tree.md5sums: 3 files checked: 1 changed, 1 missing\n"
              "info/other.md5sums: 1 file checked: all unchanged\n");
  }
  // Without it, the names are the list's folder's: nothing is there.
  const VerbRun own = Run({"check", "info/tree.md5sums"});
  EXPECT_EQ(SortedLines(own.out), (std::vector<std::string>{"MISSING a", "MISSING sub/b", "MISSING sub/gone"}));

  const VerbRun json = Run({"check", "--json", "-C", "tree", "info/tree.md5sums"});
  EXPECT_NE(json.out.find("\"changed\": [\"a\"], \"missing\": [\"sub/gone\"]"), std::string::npos) << json.out;

  // --new looks below the base folder; --update writes the names against it,
  // keeping the recorded digest of the missing file, in the list's layout.
  Write("tree/c", "abc");
  const VerbRun added = Run({"check", "--new", "-C", "tree", "info/other.md5sums"});
  EXPECT_EQ(SortedLines(added.out), (std::vector<std::string>{"NEW a", "NEW c"}));
  const VerbRun update = Run({"check", "--update", "-C", "tree", "info/tree.md5sums"});
  EXPECT_EQ(update.status, 1) << update.err;
  const std::string updated = ReadBytes(At("info/tree.md5sums"));
  EXPECT_NE(updated.find("  a\n"), std::string::npos) << updated;
  EXPECT_NE(updated.find(xyz + "  sub/b\n"), std::string::npos) << updated;
  EXPECT_NE(updated.find(kAbcDigest + "  sub/gone\n"), std::string::npos) << updated;
  EXPECT_EQ(updated.find(At("tree")), std::string::npos) << updated;

  // A base that is no folder fails before any list is read.
  for (const std::string bad : {"no-such", "not-a-folder"}) {
    const VerbRun run = Run({"check", "-C", bad, "info/other.md5sums"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("provendex-cli: cannot use base folder " + bad + ": ", 0), 0u) << run.err;
  }
  EXPECT_EQ(Run({"check", "-C"}).status, 2);
  EXPECT_EQ(Run({"check", "--quiet=yes", "info/other.md5sums"}).status, 2);
}

// Many lists in one run, the files of the later ones digested ahead of their
// turn: each list prints exactly what checking it alone prints, in its turn.
TEST_F(CliVerbTest, CheckOfManyListsPrintsWhatEachListAlonePrintsInTurn) {
  std::vector<std::string> lists;
  for (int l = 0; l < 12; ++l) {
    std::string text;
    for (int f = 0; f < 30; ++f) {
      const std::string name = "f" + std::to_string(l) + "_" + std::to_string(f);
      if (f % 7 != 3) Write("tree/" + name, f % 11 == 5 ? "abd" : "abc");
      text += kAbcDigest + "  " + name + "\n";
    }
    // A file that two lists name.
    text += kAbcDigest + "  shared\n";
    lists.push_back("info/l" + std::to_string(l) + ".md5sums");
    Write(lists.back(), text);
  }
  Write("tree/shared", "abd");
  // A list that cannot be read, between good ones, and a list named twice.
  lists.insert(lists.begin() + 5, "info/absent.md5sums");
  lists.push_back("info/l2.md5sums");

  VerbRun alone;
  std::set<std::string> named;
  for (const std::string& list : lists) {
    if (!named.insert(list).second) {
      alone.err += "provendex-cli: " + list + " is named more than once; checked once\n";
      continue;
    }
    const VerbRun run = Run({"check", "-C", "tree", list});
    alone.out += run.out;
    alone.err += run.err;
    alone.status = std::max(alone.status, run.status);
  }
  std::vector<std::string> arguments = {"check", "-C", "tree"};
  arguments.insert(arguments.end(), lists.begin(), lists.end());
  const VerbRun together = Run(arguments);
  EXPECT_EQ(together.status, alone.status);
  EXPECT_EQ(together.out, alone.out);
  EXPECT_EQ(together.err, alone.err);
  EXPECT_EQ(alone.status, 2);
}

// A list written back is read after its write by the lists after it: here
// the second list records the first one's digest as it was before the run.
TEST_F(CliVerbTest, CheckUpdateOfManyListsReadsAListWrittenBackAsItIsAfterTheWrite) {
  Write("a.jpg", "abc");
  const std::string first = Write("first.md5", kAbcDigest + "  a.jpg\n");
  int error = 0;
  std::string firstDigest;
  ASSERT_TRUE(FileDigest(first, firstDigest, error));
  Write("second.md5", firstDigest + "  first.md5\n");
  const VerbRun run = Run({"check", "--update", "first.md5", "second.md5"});
  EXPECT_EQ(run.out, "CHANGED first.md5\n") << run.err;
  EXPECT_EQ(run.status, 1);
}

// A new list takes the layout --format names; an existing one keeps its own
// unless --format names another.
TEST_F(CliVerbTest, RecordWritesTheLayoutNamedAndAnExistingListKeepsItsOwn) {
  MakePhotos();
  struct Case {
    std::vector<std::string> arguments;
    std::string list;  // the list's bytes afterwards
  };
  const std::string xyz = "d16fb36f0911f878998c136191af705e";
  const std::vector<Case> cases = {
      {{"record", "--format=gnu", "photos"}, xyz + "  photos/2001/b.jpg\n" + kAbcDigest + "  photos/a.jpg\n"},
      {{"record", "photos"}, xyz + "  photos/2001/b.jpg\n" + kAbcDigest + "  photos/a.jpg\n"},
      {{"record", "--format", "bsd", "photos"},
       "MD5 (photos/2001/b.jpg) = " + xyz + "\nMD5 (photos/a.jpg) = " + kAbcDigest + "\n"},
      {{"record", "photos"}, "MD5 (photos/2001/b.jpg) = " + xyz + "\nMD5 (photos/a.jpg) = " + kAbcDigest + "\n"},
  };
  for (const auto& [arguments, bytes] : cases) {
    SCOPED_TRACE(arguments[1]);
    const VerbRun run = Run(arguments);
    EXPECT_EQ(run.status, 0) << run.err;
    // An md5sum list also says, in one comment line, when its digests were taken.
    std::vector<std::string> lines = SortedLines(ReadBytes(At("photos.md5")));
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines.front().starts_with("# Recorded ")) << lines.front();
    lines.erase(lines.begin());
    EXPECT_EQ(lines, SortedLines(bytes));
  }
  const VerbRun own = Run({"record", "--format=provendex", "photos"});
  EXPECT_EQ(own.status, 0) << own.err;
  EXPECT_NE(ReadBytes(At("photos.md5")).find(" : photos/a.jpg\r\n"), std::string::npos);

  // A file that cannot be read has no line in an md5sum list: said, and counted.
  const VerbRun gone = Run({"record", "--format=gnu", "-o", "gone.md5", "photos", "gone"});
  EXPECT_EQ(gone.status, 1);
  EXPECT_NE(gone.err.find("provendex-cli: missing: gone\n"), std::string::npos) << gone.err;
  EXPECT_EQ(ReadBytes(At("gone.md5")).find("gone"), std::string::npos);

  const VerbRun unknown = Run({"record", "--format=sha", "photos"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_EQ(unknown.err.rfind("provendex-cli record: unknown format 'sha'\n", 0), 0u) << unknown.err;
}

}  // namespace
}  // namespace provendex::testing
