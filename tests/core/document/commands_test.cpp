// The window's commands without the window: the questions they ask, the
// texts they show, and what they do to the list and the current file.
#include "provendex/commands.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "list_file_fixture.h"
#include "shell.h"

namespace provendex::testing {
namespace {

// Calls the commands on a DigestDocument and checks the list, the current file, the status text
// and the boxes shown. A test queues the user's replies in the scripted front end first (files to
// open or save, yes or no), then runs the command, which takes them as it asks. Fill gives many of
// the tests the same three-line list to start from. The last test swaps in a front end that
// answers nothing, to check the defaults.
class CommandsTest : public ListFileTest {
 protected:
  // A document holding two digest lines and a comment, none selected.
  void Fill(DigestDocument& doc) {
    // Only the folder is made, so that a list can be saved in it. StoreEntry takes the digest as
    // given, so a.jpg and b.jpg need not exist.
    fs::create_directories(At("data"));
    doc.StoreEntry(At("data/a.jpg"), kFixedTimestamp, kAbcDigest);
    doc.AddCommentLine("# comment");
    doc.StoreEntry(At("data/b.jpg"), kFixedTimestamp, kAbcDigest);
    // AddCommentLine leaves its new line selected, which would otherwise give the tests a
    // selection they did not ask for.
    doc.DeselectAll();
  }
};

// Answering no does not call off the opening: it keeps the old lines and puts those of the file
// after them. Only a cancelled dialog leaves the list alone.
TEST_F(CommandsTest, OpenAsksBeforeReadingIntoANonEmptyList) {
  const std::string list = Write("data/list.md5", Line("c.jpg") + "\r\n");
  // An empty chosen stands for a cancelled dialog; the answer of that row is queued but must not
  // be asked for.
  struct Case {
    std::optional<std::string> chosen;
    bool answer;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {list, true, {Line(At("data/c.jpg"))}},
      {list, false, {Line(At("data/a.jpg")), "# comment", Line(At("data/b.jpg")), Line(At("data/c.jpg"))}},
      {std::nullopt, true, {Line(At("data/a.jpg")), "# comment", Line(At("data/b.jpg"))}},
  };
  for (const Case& row : cases) {
    ScriptedFrontEnd front;
    front.filesToOpen.push_back(row.chosen);
    front.answers.push_back(row.answer);
    DigestDocument doc(front, Options());
    Fill(doc);
    // Gives the later check for an empty selection something to clear.
    doc.SetSelected(1, true);

    commands::OpenWithoutProcessing(doc);

    EXPECT_EQ(Lines(doc), row.expected);
    if (!row.chosen) {
      EXPECT_TRUE(front.boxes.empty());  // a cancelled dialog asks nothing
      continue;
    }
    ASSERT_FALSE(front.boxes.empty());
    EXPECT_EQ(front.boxes[0].kind, "question");
    EXPECT_EQ(front.boxes[0].text, "Clear the list?");
    EXPECT_EQ(front.boxes[0].caption, "Provendex");
    EXPECT_TRUE(front.lastQuestionHadIcon);
    EXPECT_EQ(doc.SelectedCount(), 0);  // deselected before the read
    EXPECT_EQ(doc.CurrentFile(), list);
  }
}

TEST_F(CommandsTest, OpenWithAnEmptyListAsksNothingAndReDigests) {
  Write("data/c.jpg", "abc");
  // The '*' is there to be lost: c.jpg still has the recorded digest, so taking it again gives
  // ':'.
  const std::string list = Write("data/list.md5", Line("c.jpg", '*') + "\r\n");
  front_.filesToOpen.push_back(list);
  DigestDocument doc(front_, Options());

  commands::Open(doc);

  EXPECT_TRUE(front_.boxes.empty());
  EXPECT_EQ(Lines(doc), std::vector<std::string>{Line(At("data/c.jpg"))});
  EXPECT_TRUE(doc.Selected(0));  // digested by ProcessFile
}

// The list is cleared once the question is answered, before the file is opened, so a failed open
// does not bring the old lines back. The current file is replaced only by a list that could be
// read, and here keeps its old name.
TEST_F(CommandsTest, OpenAnsweredYesWithAListThatCannotBeOpenedLeavesTheListEmpty) {
  front_.filesToOpen.push_back(At("missing.md5"));
  front_.answers.push_back(true);
  DigestDocument doc(front_, Options());
  Fill(doc);
  doc.SetCurrentFile(At("previous.md5"));

  commands::Open(doc);

  EXPECT_EQ(doc.Count(), 0);
  EXPECT_EQ(doc.CurrentFile(), At("previous.md5"));
  EXPECT_EQ(doc.Caption(), "previous.md5 - Provendex");
  // Box 0 is the question about clearing, box 1 the error.
  ASSERT_EQ(front_.boxes.size(), 2u);
  EXPECT_EQ(front_.boxes[1].text, "Error opening " + At("missing.md5"));
}

TEST_F(CommandsTest, SaveWritesTheCurrentFileOrFallsBackToSaveAs) {
  DigestDocument doc(front_, Options());
  Fill(doc);
  const std::string list = At("data/list.md5");
  // This name is only what the dialog offers; the file written is the one the dialog returns.
  doc.SetSaveDialogFileName("offered.md5");
  front_.filesToSave.push_back(list);

  commands::Save(doc);  // no current file: Save As
  EXPECT_EQ(front_.offeredSaveNames, std::vector<std::string>{"offered.md5"});
  EXPECT_EQ(doc.CurrentFile(), list);
  EXPECT_EQ(doc.Caption(), "list.md5 - Provendex");
  EXPECT_EQ(doc.StatusText(), "Saved : " + list);
  // Paths below the list's folder are shortened, the comment is written as it stands, and each
  // line ends in CR LF.
  EXPECT_EQ(ReadBytes(list), Line("a.jpg") + "\r\n# comment\r\n" + Line("b.jpg") + "\r\n");

  // Clear empties the list but keeps the current file, so the next Save writes an empty list over
  // the three lines.
  doc.Clear();
  commands::Save(doc);  // to the current file, without asking
  EXPECT_EQ(front_.offeredSaveNames.size(), 1u);
  EXPECT_EQ(fs::file_size(list), 0u);
  EXPECT_EQ(doc.StatusText(), "Saved : " + list);
  EXPECT_TRUE(front_.boxes.empty());
}

// Two ways to fail: Save to a file that is write protected, and Save As into a folder that does
// not exist. The second must not make its target the current file, or later saves would go to a
// path that was never written.
TEST_F(CommandsTest, AFailedSaveShowsTheMessageAndKeepsTheCurrentFile) {
  const std::string readOnly = Write("read-only.md5", "old\r\n");
  ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
  const std::string missing = At("missing/list.md5");
  DigestDocument doc(front_, Options());
  Fill(doc);
  doc.SetCurrentFile(readOnly);

  commands::Save(doc);
  front_.filesToSave.push_back(missing);
  commands::SaveAs(doc);

  ASSERT_EQ(front_.boxes.size(), 2u);
  EXPECT_EQ(front_.boxes[0].text, "Unable to save digest list to " + readOnly +
                                      ".\nEnsure the file and directory are not write protected");
  EXPECT_EQ(front_.boxes[0].caption, "read-only.md5 - Provendex");
  EXPECT_EQ(front_.boxes[1].text, "Unable to save digest list to " + missing +
                                      ".\nEnsure the file and directory are not write protected");
  // The status text tells of the latest failure only, while the report counts both.
  EXPECT_EQ(doc.StatusText(), "Error saving: " + missing);
  EXPECT_EQ(doc.CurrentFile(), readOnly);
  EXPECT_EQ(ReadBytes(readOnly), "old\r\n");
  EXPECT_EQ(doc.Report().listSaveFailures, 2u);
}

TEST_F(CommandsTest, TheListDigestIsTheDigestOfTheFileSaveWrites) {
  // The temporary file is made in the working directory, so that has to be root_ for the occupied
  // name to be in its way and for the folder check at the end to mean anything.
  WorkingDirectory inRoot(root_);
  DigestDocument doc(front_, Options());
  Fill(doc);
  doc.SetStatusText("before");
  const std::string occupied = "TMP1.$$$";
  WriteBytes(occupied, "someone else's");  // a name in use is skipped, not overwritten

  commands::CalculateListDigest(doc);  // no current file: every path in full
  // The lines in memory stay the same; with a current file set, paths below its folder are
  // shortened in the text digested, which gives another digest.
  doc.SetCurrentFile(At("data/list.md5"));
  doc.SetStatusText("before");
  commands::CalculateListDigest(doc);  // paths relative, as Save writes them

  // WholeText gives the lines with full paths, so this file holds the same bytes that the first
  // call digested.
  const std::string fullPaths = Write("full.md5", doc.WholeText());
  commands::Save(doc);
  ASSERT_EQ(front_.inputValues.size(), 2u);
  EXPECT_EQ(front_.inputValues[0], Md5sumOf(fullPaths));
  EXPECT_EQ(front_.inputValues[1], Md5sumOf(At("data/list.md5")));
  // Were both digests equal, the two checks above could not tell full paths from relative ones.
  EXPECT_NE(front_.inputValues[0], front_.inputValues[1]);
  EXPECT_EQ(front_.boxes[1].kind, "input");
  EXPECT_EQ(front_.boxes[1].text, "The digest of the list is:");
  EXPECT_EQ(front_.boxes[1].caption, "list.md5 - Provendex");
  // The temporary files are gone, the one in use is untouched.
  EXPECT_EQ(FolderEntries(root_), (std::vector<std::string>{"TMP1.$$$", "data", "full.md5"}));
  EXPECT_EQ(ReadBytes(occupied), "someone else's");
}

TEST_F(CommandsTest, TheListDigestNeedsAWritableWorkingDirectory) {
  // A working directory that was removed takes no new file, even for root.
  const std::string gone = At("gone");
  fs::create_directories(gone);
  // The folder must be entered before it is removed: the process keeps it as its working
  // directory, but no new file can be made there.
  WorkingDirectory inGone(gone);
  fs::remove(gone);
  DigestDocument doc(front_, Options());
  Fill(doc);

  commands::CalculateListDigest(doc);

  ASSERT_EQ(front_.boxes.size(), 1u);
  EXPECT_EQ(front_.boxes[0].kind, "information");
  EXPECT_EQ(front_.boxes[0].text, "Unable to save a temporary file");
  // When the temporary file cannot be made, no digest is shown at all.
  EXPECT_TRUE(front_.inputValues.empty());
}

TEST_F(CommandsTest, RemoveAllAsksWithoutAnIcon) {
  for (const bool answer : {false, true}) {
    ScriptedFrontEnd front;
    front.answers.push_back(answer);
    DigestDocument doc(front, Options());
    Fill(doc);
    doc.SetCurrentFile(At("list.md5"));

    commands::RemoveAll(doc);

    ASSERT_EQ(front.boxes.size(), 1u);
    EXPECT_EQ(front.boxes[0].text, "Are you sure you want to remove all list entries?");
    EXPECT_EQ(front.boxes[0].caption, "Provendex");
    EXPECT_FALSE(front.lastQuestionHadIcon);
    EXPECT_EQ(doc.Count(), answer ? 0 : 3);
    // Removing the lines does not close the file: Save would still write to list.md5. CloseFile is
    // the command that drops the name as well.
    EXPECT_EQ(doc.CurrentFile(), At("list.md5"));
  }
}

TEST_F(CommandsTest, PopUpCommandsWorkOnTheSelectedLines) {
  Write("data/a.jpg", "abc");
  DigestDocument doc(front_, Options());
  for (const char* name : {"data/a.jpg", "data/2", "data/3", "data/4", "data/5"}) {
    // StoreEntry records this digest without reading a file. It is not kAbcDigest, so the first
    // update of a.jpg finds a change to mark.
    doc.StoreEntry(At(name), kFixedTimestamp, std::string(32, '0'));
  }
  doc.SetStatusText("before");

  // Nothing selected: nothing at all happens.
  commands::RemoveSelected(doc);
  commands::ClearSelectedMarkers(doc);
  commands::ForceUpdateSelected(doc);
  commands::RecalculateSelected(doc);
  EXPECT_EQ(doc.Count(), 5);
  EXPECT_EQ(doc.StatusText(), "before");

  // Two neighbouring lines are chosen because removing one shifts the next: once index 1 is gone,
  // data/3 moves from 2 to 1, and a loop that simply counted upwards would pass over it.
  doc.SetSelected(1, true);
  doc.SetSelected(2, true);
  commands::RemoveSelected(doc);
  EXPECT_EQ(Lines(doc), (std::vector<std::string>{
                            DigestLine(std::string(32, '0'), ':', kFixedTimestamp, At("data/a.jpg")),
                            DigestLine(std::string(32, '0'), ':', kFixedTimestamp, At("data/4")),
                            DigestLine(std::string(32, '0'), ':', kFixedTimestamp, At("data/5"))}));
  EXPECT_EQ(doc.StatusText(), "before");

  // The removal left a.jpg at 0, data/4 at 1 and data/5 at 2.
  doc.SetSelected(0, true);
  commands::ForceUpdateSelected(doc);
  EXPECT_EQ(doc.Line(0), Line(At("data/a.jpg"), '*'));
  EXPECT_EQ(doc.StatusText(), "Update finished");
  commands::RecalculateSelected(doc);  // recorded digest is now the new one
  EXPECT_EQ(doc.Line(0), Line(At("data/a.jpg")));
  EXPECT_EQ(doc.StatusText(), "Recalculate finished");

  doc.AddCommentLine("# note");
  doc.SetSelected(0, true);
  commands::ClearSelectedMarkers(doc);
  // Clearing a marker also deselects the digest line; a comment has no marker and is passed over.
  EXPECT_FALSE(doc.Selected(0));
  EXPECT_TRUE(doc.Selected(3));  // the comment keeps its selection
  EXPECT_EQ(doc.StatusText(), "Change markers cleared");

  // Selects all four lines, the comment included, to show that RemoveSelected takes comments too.
  for (int i = 0; i < doc.Count(); ++i) doc.SetSelected(i, true);
  commands::RemoveSelected(doc);
  EXPECT_EQ(doc.Count(), 0);
}

TEST_F(CommandsTest, WholeListCommandsSetTheirStatusText) {
  Write("data/a.jpg", "abc");
  DigestDocument doc(front_, Options());
  doc.StoreEntry(At("data/a.jpg"), kFixedTimestamp, std::string(32, '0'));

  commands::ForceUpdate(doc);
  EXPECT_EQ(doc.Line(0), Line(At("data/a.jpg"), '*'));
  EXPECT_EQ(doc.StatusText(), "Update finished");

  // ClearAllMarkers must leave this text alone, unlike ClearSelectedMarkers, which reports what it
  // did.
  doc.SetStatusText("kept");
  commands::ClearAllMarkers(doc);
  EXPECT_EQ(doc.Line(0), Line(At("data/a.jpg")));
  EXPECT_EQ(doc.StatusText(), "kept");

  commands::Recalculate(doc);
  EXPECT_EQ(doc.StatusText(), "Recalculate finished");

  const std::string list = At("list.md5");
  // The file need not exist: setting the name reads nothing, and CloseFile only has to forget it
  // and empty the list.
  doc.SetCurrentFile(list);
  commands::CloseFile(doc);
  EXPECT_EQ(doc.Count(), 0);
  EXPECT_EQ(doc.CurrentFile(), "");
  EXPECT_EQ(doc.Caption(), "Provendex");
}

// The chosen file is digested like any other and not read as a list: its bytes "abc" give
// kAbcDigest on one line, and the current file stays as it was.
TEST_F(CommandsTest, AddAMd5FileDigestsTheListFileItself) {
  const std::string list = Write("list.md5", "abc");
  front_.filesToOpen.push_back(list);
  DigestDocument doc(front_, Options());
  doc.SetCurrentFile(At("current.md5"));

  commands::AddMd5File(doc);

  EXPECT_EQ(Lines(doc), std::vector<std::string>{Line(list)});
  EXPECT_EQ(doc.CurrentFile(), At("current.md5"));
  EXPECT_TRUE(front_.boxes.empty());
}

TEST_F(CommandsTest, ADroppedMd5ListIsOpenedUnlessCtrlIsHeld) {
  struct Case {
    const char* extension;
    bool ctrl;
    bool openedAsList;
  };
  // The extension is handed in by the caller and decides alone, whatever the path says: the file
  // is dropped.md5 in each row, yet "txt" has it digested. The whole extension must be md5 in any
  // case, so "final.md5" does not count, and Ctrl overrides a match.
  const std::vector<Case> cases = {
      {"md5", false, true}, {"MD5", false, true}, {"Md5", false, true},
      {"md5", true, false}, {"final.md5", false, false}, {"txt", false, false},
  };
  // The bytes are both a digest list naming c.jpg and a file to digest.
  const std::string list = Write("data/dropped.md5", Line("c.jpg") + "\r\n");
  for (const Case& row : cases) {
    SCOPED_TRACE(std::string(row.extension) + (row.ctrl ? " with Ctrl" : ""));
    ScriptedFrontEnd front;
    std::vector<int> countsWhenMessagesRan;
    DigestDocument doc(front, Options());
    // Set after doc is built, because the callback reads its count.
    front.onPendingMessages = [&] { countsWhenMessagesRan.push_back(doc.Count()); };

    commands::DropFile(doc, list, row.extension, row.ctrl);

    ASSERT_FALSE(countsWhenMessagesRan.empty());
    EXPECT_EQ(countsWhenMessagesRan[0], 0);  // messages ran once before the name was handled
    ASSERT_EQ(doc.Count(), 1);
    if (row.openedAsList) {
      // c.jpg is never written in this test, so only the path is compared and not the digest.
      EXPECT_EQ(LinePath(doc.Line(0)), At("data/c.jpg"));
      EXPECT_EQ(doc.CurrentFile(), list);
    } else {
      EXPECT_EQ(LinePath(doc.Line(0)), list);
      EXPECT_EQ(doc.CurrentFile(), "");
    }
  }
}

// A front end with nobody to ask, as the command-line tool's: it is told, and
// the document answers its own questions.
class TellingFrontEnd final : public FrontEnd {
 public:
  // The only override. Questions and file dialogs fall back to what FrontEnd itself does, which is
  // the behaviour under test; the caption is dropped.
  void InformationBox(const std::string& text, const std::string&) override { told.push_back(text); }
  std::vector<std::string> told;
};

TEST_F(CommandsTest, WithNobodyToAskQuestionsAreAnsweredNoAndDialogsCancelled) {
  const std::string list = Write("data/list.md5", Line("c.jpg") + "\r\n");
  // Each of these commands starts with a question or a file dialog, so a no or a cancel must stop
  // it before it changes anything.
  const std::vector<std::pair<const char*, void (*)(DigestDocument&)>> commandsAsking = {
      {"Open", commands::Open},
      {"OpenWithoutProcessing", commands::OpenWithoutProcessing},
      {"SaveAs", commands::SaveAs},
      {"AddMd5File", commands::AddMd5File},
      {"RemoveAll", commands::RemoveAll},
  };
  for (const auto& [name, command] : commandsAsking) {
    TellingFrontEnd front;
    DigestDocument doc(front, Options());
    Fill(doc);
    // A current file is set so that a command that wrongly closed or replaced it would be noticed.
    doc.SetCurrentFile(list);
    const std::vector<std::string> before = Lines(doc);

    command(doc);

    EXPECT_EQ(Lines(doc), before) << name;
    EXPECT_EQ(doc.CurrentFile(), list) << name;
    EXPECT_TRUE(front.told.empty()) << name;
  }
  // The list file alone in the folder shows that SaveAs wrote nothing there.
  EXPECT_EQ(FolderEntries(At("data")), (std::vector<std::string>{"list.md5"}));
}

}  // namespace
}  // namespace provendex::testing
