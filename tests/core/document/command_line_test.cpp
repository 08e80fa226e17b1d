// The program's arguments: the mode words, and what each mode reads, writes
// and leaves current.
#include "provendex/command_line.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "list_file_fixture.h"

namespace provendex::testing {
namespace {

// Runs argument vectors through SelectCommandLineMode and ProcessCommandLine and checks what comes
// of them. The fixture's Run puts the program name in front and hands the rest to doc_, which
// reports to front_, where message boxes and close requests are recorded. The tests first write
// lists and data files into a temporary folder, run once, then compare the bytes of the lists, the
// boxes, the report counters and the current file.
const std::string kXyzDigest = "d16fb36f0911f878998c136191af705e";  // MD5("xyz")

// The ':' marker stands for a digest that agrees with the recorded one, '*' for one that changed.
std::string Line(const std::string& digest, const std::string& path, char marker = ':') {
  return DigestLine(digest, marker, kFixedTimestamp, path);
}

// firstFileArgument counts the program name as index 0, so 1 means no mode word was taken and 2
// that one was skipped.
struct ModeCase {
  std::vector<std::string> arguments;
  bool updateMode;
  bool batch;
  std::size_t firstFileArgument;
};

// The mode word must match whole, in any case, and stand at index 1. Near misses such as "recalcx"
// or " recalc" count as file names, and so does a "recalc" that follows another argument. The
// "_so" forms keep the update setting of the plain word but turn batch off.
TEST(CommandLineModeTest, TheFirstArgumentSelectsTheMode) {
  const std::vector<ModeCase> cases = {
      {{"provendex"}, false, false, 1},
      {{"provendex", "recalc"}, false, true, 2},
      {{"provendex", "RECALC", "a.md5"}, false, true, 2},
      {{"provendex", "update"}, true, true, 2},
      {{"provendex", "recalc_so"}, false, false, 2},
      {{"provendex", "Update_So"}, true, false, 2},
      {{"provendex", "recalcx"}, false, false, 1},
      {{"provendex", " recalc"}, false, false, 1},
      {{"provendex", "update_s"}, false, false, 1},
      {{"provendex", "photos", "recalc"}, false, false, 1},
  };
  for (const ModeCase& row : cases) {
    SCOPED_TRACE(row.arguments.size() > 1 ? row.arguments[1] : "(none)");
    const CommandLineMode mode = SelectCommandLineMode(row.arguments);
    EXPECT_EQ(mode.updateMode, row.updateMode);
    EXPECT_EQ(mode.batch, row.batch);
    EXPECT_EQ(mode.firstFileArgument, row.firstFileArgument);
  }
}

class CommandLineTest : public ListFileTest {
 protected:
  void Run(std::vector<std::string> arguments) {
    // Without a name at index 0 the mode word would itself be taken for the program name and
    // skipped.
    arguments.insert(arguments.begin(), "provendex");
    ProcessCommandLine(doc_, arguments);
  }

  // front_ belongs to the base class, so it is built before this document and destroyed after it.
  DigestDocument doc_{front_, Options()};
};

// The document is not emptied between lists: the line read from a.md5 is still there when b.md5 is
// written. Only x.txt counts as changed, since it holds "abc" against a recorded digest of "xyz";
// the '*' that y.txt had in its list is no change.
TEST_F(CommandLineTest, RecalcWritesEachListBackWithTheLinesTheListHoldsThen) {
  Write("one/x.txt", "abc");
  Write("two/y.txt", "xyz");
  const std::string a = Write("one/a.md5", Line(kXyzDigest, "x.txt") + "\r\n");  // x.txt changed since
  const std::string b = Write("two/b.md5", Line(kXyzDigest, "y.txt", '*') + "\r\n");

  Run({"recalc", a, b});

  EXPECT_EQ(ReadBytes(a), Line(kAbcDigest, "x.txt") + "\r\n");  // markers cleared before writing
  // x.txt lies outside the folder of b.md5 and is written with its full path, while y.txt lies
  // beside the list and is written by name alone.
  EXPECT_EQ(ReadBytes(b), Line(kAbcDigest, At("one/x.txt")) + "\r\n" + Line(kXyzDigest, "y.txt") + "\r\n");
  EXPECT_EQ(doc_.Report().changedLines, 1u);
  EXPECT_EQ(doc_.CurrentFile(), "");
  EXPECT_EQ(doc_.Caption(), "Provendex");
  EXPECT_EQ(front_.closeRequests, 1);
  EXPECT_TRUE(front_.boxes.empty());
}

TEST_F(CommandLineTest, UpdateAddsTheFilesNamedBeforeAList) {
  const std::string file = Write("data/new.txt", "xyz");
  Write("data/old.txt", "abc");
  const std::string list = Write("data/a.md5", Line(kAbcDigest, "old.txt") + "\r\n");

  Run({"update", file, list});

  // new.txt was digested before the list was read, so its line comes first, and its path is
  // shortened like that of the list's own line.
  EXPECT_EQ(ReadBytes(list), Line(kXyzDigest, "new.txt") + "\r\n" + Line(kAbcDigest, "old.txt") + "\r\n");
  EXPECT_EQ(front_.closeRequests, 1);
}

TEST_F(CommandLineTest, ABatchRunCreatesAListThatCouldNotBeOpened) {
  const std::string file = Write("data/new.txt", "xyz");
  const std::string list = At("data/missing.md5");

  Run({"recalc", file, list});

  ASSERT_EQ(front_.boxes.size(), 1u);
  EXPECT_EQ(front_.boxes[0].text, "Error opening " + list);
  // The failed open does not end the handling of this argument: the lines gathered so far are
  // still saved under its name.
  EXPECT_EQ(ReadBytes(list), Line(kXyzDigest, "new.txt") + "\r\n");
  EXPECT_EQ(doc_.Report().listOpenFailures, 1u);
  EXPECT_EQ(front_.closeRequests, 1);
}

TEST_F(CommandLineTest, ABatchRunGoesOnPastAListThatCannotBeWritten) {
  const std::string readOnly = Write("data/read-only.md5", "");
  ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
  const std::string next = Write("data/next.md5", "");
  const std::string file = Write("data/new.txt", "xyz");

  Run({"RECALC", file, readOnly, next});

  ASSERT_EQ(front_.boxes.size(), 1u);
  EXPECT_EQ(front_.boxes[0].text, "Unable to save digest list to " + readOnly +
                                      ".\nEnsure the file and directory are not write protected");
  // The caption shows that the list was the current file while the save was tried.
  EXPECT_EQ(front_.boxes[0].caption, "read-only.md5 - Provendex");
  EXPECT_EQ(ReadBytes(readOnly), "");
  // The line for new.txt outlives the failed save and reaches the next list.
  EXPECT_EQ(ReadBytes(next), Line(kXyzDigest, "new.txt") + "\r\n");
  EXPECT_EQ(doc_.Report().listSaveFailures, 1u);
  EXPECT_EQ(front_.closeRequests, 1);
}

TEST_F(CommandLineTest, ABatchRunLeavesAListWithLinesNotUnderstoodAsItWas) {
  Write("data/x.txt", "abc");
  // Notes someone named like a list, around one digest line.
  const std::string bytes = "notes for the trip\r\n" + Line(kAbcDigest, "x.txt") + "\r\nbring boots\r\n";
  const std::string notes = Write("data/notes.md5", bytes);
  const std::string next = Write("data/next.md5", Line(kAbcDigest, "x.txt", '*') + "\r\n");

  Run({"recalc", notes, next});

  EXPECT_EQ(ReadBytes(notes), bytes);
  // Both lists name x.txt, yet only one line for it is written.
  EXPECT_EQ(ReadBytes(next), Line(kAbcDigest, "x.txt") + "\r\n");  // the run went on
  ASSERT_EQ(front_.boxes.size(), 2u);
  EXPECT_EQ(front_.boxes[0].text, notes + ": 2 lines were not understood (lines 1, 3)");
  EXPECT_EQ(front_.boxes[1].text,
            notes + " was left as it was: writing it back would drop the lines that were not understood.");
  // Declining to write counts as a failed save, though no write was tried.
  EXPECT_EQ(doc_.Report().listSaveFailures, 1u);
  EXPECT_EQ(doc_.Report().linesNotUnderstood, 2u);
  EXPECT_EQ(front_.closeRequests, 1);
}

TEST_F(CommandLineTest, AMissingFileNamedWithADoubledSeparatorIsWrittenSoItReadsBack) {
  const std::string list = Write("data/a.md5", "");
  const std::string gone = At("data//gone.txt");  // "/gone.txt" relative to the list would be another file

  Run({"recalc", gone, list});

  // A missing file keeps its line, with kErrorText in the place of the digest.
  EXPECT_EQ(ReadBytes(list), DigestLine(std::string(kErrorText), ':', kFixedTimestamp, gone) + "\r\n");
  DigestDocument reader(front_, Options());
  // Reading without processing shows the path as the list gives it, with no new digest taken.
  ASSERT_TRUE(reader.OpenDigestFileLessProcessing(list));
  EXPECT_EQ(std::string(LinePath(reader.Line(0))), gone);
}

TEST_F(CommandLineTest, WithoutBatchNothingIsWrittenAndTheLastListStaysCurrent) {
  Write("data/x.txt", "xyz");
  const std::string bytes = Line(kAbcDigest, "x.txt") + "\r\n";
  const std::string list = Write("data/a.md5", bytes);

  Run({"recalc_so", list});

  // In memory the path is full even though the list names x.txt alone.
  EXPECT_EQ(Lines(doc_), std::vector<std::string>{Line(kXyzDigest, At("data/x.txt"), '*')});
  EXPECT_EQ(ReadBytes(list), bytes);
  EXPECT_EQ(doc_.CurrentFile(), list);
  EXPECT_EQ(front_.closeRequests, 0);
}

TEST_F(CommandLineTest, AModeWordAloneProcessesNothing) {
  for (const char* word : {"recalc", "update", "recalc_so", "update_so"}) {
    ScriptedFrontEnd front;
    DigestDocument doc(front, Options());
    ProcessCommandLine(doc, {"provendex", word});
    EXPECT_EQ(doc.Count(), 0);
    EXPECT_EQ(doc.StatusText(), "Right click in list for menu");
    // The plain words are batch modes and ask for the window to close even with no file to
    // process; the "_so" words leave it open.
    EXPECT_EQ(front.closeRequests, std::string(word).ends_with("_so") ? 0 : 1) << word;
  }
  ProcessCommandLine(doc_, {"provendex"});
  EXPECT_EQ(doc_.StatusText(), "Right click in list for menu");
}

// Each name is made long (absolute) first; its lower-cased extension decides
// whether it is read as a list.
TEST_F(CommandLineTest, AnArgumentIsAListWhenItsExtensionIsMd5InAnyCase) {
  struct Case {
    const char* name;
    bool isList;
  };
  // ".md5" counts as a list although std::filesystem would call that name a stem without an
  // extension. "md5" has no dot, and in "dir.md5/inside" the dot belongs to the folder.
  const std::vector<Case> cases = {
      {"SET.MD5", true}, {"a.b.md5", true}, {".md5", true},
      {"set.md5.old", false}, {"md5", false}, {"dir.md5/inside", false},
  };
  // The arguments are relative names, so they reach the files written under root_ only from there.
  WorkingDirectory inRoot(root_);
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    Write(row.name, "abc");
    ScriptedFrontEnd front;
    DigestDocument doc(front, Options());
    ProcessCommandLine(doc, {"provendex", row.name});
    if (row.isList) {
      // Read as a list: "abc" is shorter than a digest line, so it was not
      // understood, and a file of which nothing was understood does not
      // become the current file.
      EXPECT_EQ(doc.Report().linesNotUnderstood, 1u);
      EXPECT_EQ(doc.CurrentFile(), "");
      EXPECT_EQ(doc.Count(), 0);
    } else {
      EXPECT_EQ(doc.CurrentFile(), "");
      EXPECT_EQ(Lines(doc), std::vector<std::string>{Line(kAbcDigest, At(row.name))});
    }
  }
}

}  // namespace
}  // namespace provendex::testing
