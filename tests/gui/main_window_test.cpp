// The main window and its commands, driven through its actions over the
// scripted front end: the menus, the pop-up menu, the List and File
// commands, the view of the list, and commands while a list is read.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "digest_list_model.h"
#include "help_form.h"
#include "main_form_fixture.h"
#include "problem_filter_model.h"
#include "qel_drop_file.h"

namespace {

using namespace provendex::testing;
using provendex::TMainForm;
using provendex::kErrorText;
namespace fs = std::filesystem;
using provendex::DigestListModel;

// --- The menus --------------------------------------------------------------------

// The one check of the menus' texts, which are the product's own: each
// menu's items in order, with the letter that opens them ("&") and the
// shortcut. Menus added beside these may come in between.
TEST_F(MainFormTest, MenusHoldTheItemsInOrderWithTheirShortcuts) {
  using Items = std::vector<std::pair<QString, QString>>;  // caption ("-" a separator), shortcut
  // Flattens a menu into comparable pairs. The shortcut is taken as portable text, so "Ctrl+S"
  // reads the same whatever the platform or language of the run; an action without a shortcut
  // gives an empty string.
  const auto itemsOf = [](QMenu* menu) {
    Items items;
    for (QAction* action : menu->actions())
      items.emplace_back(action->isSeparator() ? QStringLiteral("-") : action->text(),
                         action->shortcut().toString(QKeySequence::PortableText));
    return items;
  };
  const struct {
    QMenu* menu;
    const char* caption;  // in the menu bar; nullptr for the pop-up menu
    Items items;
  } menus[] = {
      {form_->FileMenu, "&File",
       {{"&Open...", ""},
        {"O&pen Without Processing...", ""},
        {"&Save", "Ctrl+S"},
        {"Save &As...", ""},
        {"&Close File", ""},
        {"-", ""},
        {"E&xit", ""}}},
      {form_->ListMenu, "&List",
       {{"&Add a .md5 File...", ""},
        {"&Remove All...", ""},
        {"Clear All &Markers", ""},
        {"&Force Update", "Ctrl+F"},
        {"&Recalculate", "Ctrl+R"},
        {"-", ""},
        {"&Copy to Clipboard", "Ctrl+C"},
        {"Calculate List &Digest", ""},
        {"Add C&heck Record", ""},
        {"Schedule Chec&ks...", ""}}},
      {form_->HelpMenu, "&Help", {{"&Help...", ""}, {"&About...", ""}}},
      {form_->PopupMenu, nullptr,
       {{"&Remove", ""}, {"Clear &Marker", ""}, {"&Force Update", ""}, {"&Recalculate", ""}}},
  };
  const QList<QAction*> bar = form_->menuBar()->actions();
  // The position only moves forward. Each search starts where the last menu was found, so File,
  // List and Help must stand in that order while any other menu between them is skipped.
  auto nextInBar = bar.begin();
  for (const auto& m : menus) {
    SCOPED_TRACE(m.caption ? m.caption : "pop-up menu");
    ASSERT_NE(m.menu, nullptr);
    EXPECT_EQ(itemsOf(m.menu), m.items);
    // The pop-up menu has no entry in the bar, so only its items are compared.
    if (!m.caption) continue;
    nextInBar = std::find(nextInBar, bar.end(), m.menu->menuAction());
    // Must stop the test here: the next line dereferences the iterator, which is not allowed at
    // the end of the list.
    ASSERT_NE(nextInBar, bar.end()) << "not in the menu bar after the menus before it";
    EXPECT_EQ((*nextInBar)->text(), m.caption);
  }
}

// The shortcuts work wherever the window has the keyboard, the list included.
TEST_F(MainFormTest, EachShortcutRunsItsCommandFromTheList) {
  // Qt matches shortcuts against the active window and its focus, so the window has to be shown
  // and the list focused before any key is sent.
  ShowForm();
  form_->Md5List->setFocus();
  for (QAction* action : {form_->FileSaveMI, form_->ListForceUpdateMI, form_->ListRecalculateMI,
                          form_->ListCopyToClipboardMI}) {
    SCOPED_TRACE(action->text().toStdString());
    QSignalSpy triggered(action, &QAction::triggered);
    // The key is read from the action rather than spelled out, so this test follows a changed
    // shortcut. Indexing with 0 needs a shortcut that is not empty; the four actions chosen here
    // each have one.
    const QKeyCombination key = action->shortcut()[0];
    QTest::keyClick(form_->Md5List, key.key(), key.keyboardModifiers());
    EXPECT_EQ(triggered.size(), 1);
  }
}

TEST_F(MainFormTest, StartsWithTheDesignedTextsAndAFixedPitchList) {
  EXPECT_EQ(form_->windowTitle(), "Provendex");
  EXPECT_EQ(form_->StatusText->text(), "Right click in list for menu");
  // Narrow, wide and blank characters are each measured against '0'. In a proportional font 'i'
  // and 'W' would differ, so equal widths mean that the columns of the lines stay aligned.
  const QFontMetrics metrics(form_->Md5List->font());
  for (const char character : {'i', 'W', '*', ':', ' '})
    EXPECT_EQ(metrics.horizontalAdvance(QLatin1Char(character)), metrics.horizontalAdvance(QLatin1Char('0')))
        << character;
  EXPECT_EQ(form_->Md5List->selectionMode(), QAbstractItemView::ExtendedSelection);
  // With uniform sizes the view measures one row and uses that for the rest, which matters for
  // long lists. It holds only while rows are the same height, so a row must not come to show
  // several lines.
  EXPECT_TRUE(form_->Md5List->uniformItemSizes());
}

// --- The pop-up menu ------------------------------------------------------------

// Lines as short descriptions: the file's letter and the marker ("b*"), with
// "~" when the digest is not that of the file as it is now (the line was not
// re-digested since the file changed); the letter and "!" for the error
// text; "#" for the comment.
class PopupCommandTest : public MainFormTest {
 protected:
  // Builds the five lines that the table below describes as "a:", "b*", "c:", "d:" and "#". The
  // expected digest given for b is 32 zeros, which its content does not have, hence the "*". The
  // selection is cleared and the status set last, since processing a file changes both; a command
  // that does nothing then leaves "before" behind.
  void SetUp() override {
    MainFormTest::SetUp();
    for (const char* name : {"a", "b", "c", "d"}) File(name, std::string("content of ") + name);
    Doc().ProcessFile(PathOf("a"), "", false);
    Doc().ProcessFile(PathOf("b"), std::string(32, '0'), false);  // recorded as changed
    Doc().ProcessFile(PathOf("c"), "", false);
    Doc().ProcessFile(PathOf("d"), "", false);
    Doc().AddCommentLine("# photos of 2026");
    Doc().DeselectAll();
    Doc().SetStatusText("before");
  }

  // Reads the document's lines, not the view's rows. A line begins with 32 characters of digest,
  // then a space, then the marker at index 33, so "b*" comes from the name and line[33].
  std::vector<std::string> Described() {
    std::vector<std::string> described;
    for (const std::string& line : Lines()) {
      if (line[0] == '#') {
        described.push_back(line == "# photos of 2026" ? "#" : "?");
        continue;
      }
      const std::string name = fs::path(provendex::LinePath(line)).filename();
      // The error text stands in the 32 characters where a digest would be, so it has to be ruled
      // out before those characters are compared as a digest.
      if (line.compare(0, 32, kErrorText) == 0) {
        described.push_back(name + "!");
      } else {
        std::string digestNow;
        // A file that cannot be read gives false here and so counts as not current. That is why d,
        // deleted but not yet processed again, is described as "d:~" and only becomes "d!" once a
        // command has tried it.
        const bool current = provendex::FileDigest(PathOf(name), digestNow) && line.substr(0, 32) == digestNow;
        described.push_back(name + line[33] + (current ? "" : "~"));
      }
    }
    return described;
  }
};

TEST_F(PopupCommandTest, WorkOnTheSelectedLinesOnly) {
  struct Case {
    const char* name;
    // A pointer to member names the action without needing a form, so the table can be built once
    // and applied to the form that each case has.
    QAction* TMainForm::*action;
    std::vector<int> selected;
    bool changeFiles;  // c rewritten, d deleted before the command
    std::vector<std::string> lines;
    std::vector<int> selectedAfter;
    const char* status;
  };
  const std::vector<std::string> untouched{"a:", "b*", "c:", "d:", "#"};
  const std::vector<std::string> stale{"a:", "b*", "c:~", "d:~", "#"};  // c changed, d deleted
  // The selection afterwards is part of what is checked. Clearing markers deselects the digest
  // lines it handled, even an unmarked one, but leaves a comment selected: {1, 4} becomes {4}.
  // Recalculate and force update keep a line that was digested and drop one that failed: {2, 3}
  // becomes {2}, as d is gone. With nothing selected, neither the lines nor the status may change.
  const Case cases[] = {
      {"remove, nothing selected", &TMainForm::PopupRemoveMI, {}, false, untouched, {}, "before"},
      {"remove two adjacent", &TMainForm::PopupRemoveMI, {1, 2}, false, {"a:", "d:", "#"}, {}, "before"},
      {"remove apart", &TMainForm::PopupRemoveMI, {0, 2, 4}, false, {"b*", "d:"}, {}, "before"},
      {"remove all", &TMainForm::PopupRemoveMI, {0, 1, 2, 3, 4}, false, {}, {}, "before"},
      {"clear marker, nothing selected", &TMainForm::PopupClearMarkerMI, {}, false, untouched, {}, "before"},
      {"clear marker of a changed line and a comment", &TMainForm::PopupClearMarkerMI, {1, 4}, false,
       {"a:", "b:", "c:", "d:", "#"}, {4}, "Change markers cleared"},
      {"clear marker of an unmarked line", &TMainForm::PopupClearMarkerMI, {0}, false, untouched, {},
       "Change markers cleared"},
      {"recalculate, nothing selected", &TMainForm::PopupRecalculateMI, {}, true, stale, {}, "before"},
      {"recalculate changed and deleted", &TMainForm::PopupRecalculateMI, {2, 3}, true,
       {"a:", "b*", "c*", "d!", "#"}, {2}, "Recalculate finished"},
      {"recalculate a comment", &TMainForm::PopupRecalculateMI, {4}, false, untouched, {4},
       "Recalculate finished"},
      {"force update, nothing selected", &TMainForm::PopupForceUpdateMI, {}, true, stale, {}, "before"},
      {"force update changed and deleted", &TMainForm::PopupForceUpdateMI, {2, 3}, true,
       {"a:", "b*", "c*", "d!", "#"}, {2}, "Update finished"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The framework has already run this once before the test body; it is run again so that each
    // case starts from the same five lines, whatever the case before it did.
    SetUp();
    if (c.changeFiles) {
      // Done after the lines were digested, so c and d are out of date until a command processes
      // them again. A line that still shows "~" afterwards was not touched.
      File("c", "changed");
      fs::remove(PathOf("d"));
    }
    SelectInView(c.selected);
    // The selection is made in the view and must have reached the document before the command
    // runs. Otherwise a case could pass or fail for lack of a selection and not because of the
    // command.
    ASSERT_EQ(DocumentSelection(), c.selected);

    (form_.get()->*c.action)->trigger();

    EXPECT_EQ(Described(), c.lines);
    EXPECT_EQ(DocumentSelection(), c.selectedAfter);
    // Checked beside the document's selection because the two are held apart and could disagree
    // after lines are removed or rewritten.
    EXPECT_EQ(ViewSelection(), c.selectedAfter);
    EXPECT_EQ(form_->StatusText->text(), c.status);
    EXPECT_TRUE(errors_.empty());
  }
}

// --- List menu ------------------------------------------------------------------

TEST_F(MainFormTest, CopyToClipboardPutsEveryLineWithCrLf) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  // Some earlier text is needed to see that copying an empty list replaces the clipboard with
  // nothing, rather than leaving it as it was.
  clipboard->setText("old");
  form_->ListCopyToClipboardMI->trigger();
  EXPECT_EQ(clipboard->text(), "");

  const std::string a = File("a", "1"), b = File("b", "2");
  Doc().ProcessFile(a, "", false);
  Doc().ProcessFile(b, "", false);
  Doc().AddCommentLine("# note");
  // One line of three is selected, so the text would differ if the command copied just the
  // selection.
  SelectInView({1});
  form_->ListCopyToClipboardMI->trigger();
  EXPECT_EQ(clipboard->text().toStdString(), LineAt(0) + "\r\n" + LineAt(1) + "\r\n# note\r\n");
  EXPECT_EQ(DocumentSelection(), std::vector<int>{1});
}

TEST_F(MainFormTest, CtrlCInTheListCopiesTheWholeList) {
  Doc().ProcessFile(File("a", "1"), "", false);
  Doc().ProcessFile(File("b", "2"), "", false);
  ShowForm();
  form_->Md5List->setFocus();
  SelectInView({0});
  // Qt's item views answer Ctrl+C themselves by copying the text of the current item. With a
  // current row the two outcomes differ: one line if the view took the key, both lines if the
  // window's command did.
  form_->Md5List->setCurrentIndex(form_->Model().index(0));
  QGuiApplication::clipboard()->clear();
  QTest::keyClick(form_->Md5List, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
            LineAt(0) + "\r\n" + LineAt(1) + "\r\n");
}

TEST_F(MainFormTest, RemoveAllAsksAndEmptiesOnYesOnly) {
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "Yes" : "No");
    SetUp();
    front_.boxes.clear();
    Doc().ProcessFile(File("a", "1"), "", false);
    // Gives the list a current file, which is expected to outlast the removal: the title still
    // names list.md5 after Yes as after No.
    Doc().SetCurrentFile(PathOf("list.md5"));
    front_.answers = {yes};
    form_->RemoveAll1->trigger();
    ASSERT_EQ(front_.boxes.size(), 1u);
    EXPECT_EQ(front_.boxes[0].text, "Are you sure you want to remove all list entries?");
    EXPECT_EQ(front_.boxes[0].caption, "Provendex");
    EXPECT_FALSE(front_.lastQuestionHadIcon);
    EXPECT_EQ(Doc().Count(), yes ? 0 : 1);
    EXPECT_EQ(form_->windowTitle(), "list.md5 - Provendex");
    EXPECT_EQ(form_->Model().rowCount(), Doc().Count());
  }
}

TEST_F(MainFormTest, OpenShowsTheListFileInCaptionTitleAndStatus) {
  const std::string a = File("a.txt", "abc");
  // The list names its file without a folder, yet the line read from it is expected to hold the
  // full path of a.txt, which lies in the same folder as the list.
  const std::string list = File("photos.md5", DigestOf(a) + " : 12/15/26 01:52:44 : a.txt\r\n");
  front_.filesToOpen = {list};
  form_->FileOpenMI->trigger();
  ASSERT_EQ(Lines().size(), 1u);
  EXPECT_EQ(provendex::LinePath(LineAt(0)), a);
  EXPECT_EQ(form_->windowTitle(), "photos.md5 - Provendex");
  EXPECT_EQ(Doc().ApplicationTitle(), "photos.md5 - Provendex");
  EXPECT_EQ(form_->StatusText->text().toStdString(), "Current file is now " + list);
  EXPECT_EQ(ViewSelection(), std::vector<int>{0});
}

// A file of which nothing was understood is no list: it does not become the
// current file, so Ctrl+S asks where to save rather than emptying it.
TEST_F(MainFormTest, AFileWhereNothingWasUnderstoodIsNotOpenedAndSaveLeavesIt) {
  // Neither line holds a digest and a path, so the message is expected to count 2 lines and to
  // name both by number, counted from 1.
  const std::string notes = File("notes.md5", "bring boots\nand a map\n");
  const struct {
    const char* name;
    std::function<void()> open;
  } ways[] = {
      {"File > Open",
       [&] {
         front_.filesToOpen = {notes};
         form_->FileOpenMI->trigger();
       }},
      {"File > Open Without Processing",
       [&] {
         front_.filesToOpen = {notes};
         form_->FileOpenLessProcessingMI->trigger();
       }},
      {"a drop", [&] { form_->DropFile->DropFiles({notes}); }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    MakeForm();
    // Drops the boxes and offered names of the way before, so that the counts of 1 below hold for
    // this way alone. The front end is replaced before open() runs because that is where
    // filesToOpen is filled.
    front_ = ScriptedFrontEnd();
    way.open();
    EXPECT_EQ(Doc().CurrentFile(), "");
    EXPECT_EQ(form_->windowTitle(), "Provendex");
    ASSERT_EQ(front_.boxes.size(), 1u);
    EXPECT_EQ(front_.boxes[0].text, notes + ": 2 lines were not understood (lines 1, 2)");

    ShowForm();
    QTest::keyClick(form_->Md5List, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(front_.offeredSaveNames.size(), 1u) << "Save asked where, as with no current file";
    // No answer was scripted for the save dialog, so nothing may be written; the notes keep their
    // bytes.
    EXPECT_EQ(ReadBytes(notes), "bring boots\nand a map\n");
  }
}

// --- Saving ------------------------------------------------------------------------

TEST_F(MainFormTest, SaveAndSaveAsReportSuccessAndFailure) {
  const std::string failureTail = ".\nEnsure the file and directory are not write protected";
  // A case expects one of three outcomes: writtenFile set for a success, failedFile set for a
  // failure, or both empty for a cancelled dialog, where neither a box nor a new status may
  // appear.
  struct Case {
    const char* name;
    const char* currentFile;   // relative to the folder; "" for none
    bool currentReadOnly;
    QAction* TMainForm::*action;
    const char* chosenFile;    // answered in the save dialog; nullptr for cancel
    const char* writtenFile;   // expected to be written; "" for none
    const char* failedFile;    // expected in the failure box; "" for none
    const char* currentAfter;
  };
  const Case cases[] = {
      {"save with a current file", "list.md5", false, &TMainForm::FileSaveMI, nullptr, "list.md5", "",
       "list.md5"},
      {"save with none asks as Save As", "", false, &TMainForm::FileSaveMI, "new.md5", "new.md5", "",
       "new.md5"},
      {"save to a read-only current file", "list.md5", true, &TMainForm::FileSaveMI, nullptr, "",
       "list.md5", "list.md5"},
      {"save as a new file", "list.md5", false, &TMainForm::FileSaveAsMI, "other.md5", "other.md5", "",
       "other.md5"},
      {"save as into a missing folder", "list.md5", false, &TMainForm::FileSaveAsMI, "missing/x.md5", "",
       "missing/x.md5", "list.md5"},
      {"save as cancelled", "list.md5", false, &TMainForm::FileSaveAsMI, nullptr, "", "", "list.md5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    front_.boxes.clear();
    front_.filesToSave.clear();
    const std::string a = File("a.txt", "abc");
    Doc().ProcessFile(a, "", false);
    // The file gets content of its own, so a failed save that had already emptied or cut it would
    // show up as something other than "as it was".
    const std::string current = *c.currentFile ? File(c.currentFile, "as it was") : "";
    if (c.currentReadOnly) {
      ASSERT_EQ(::chmod(current.c_str(), 0444), 0);
    }
    if (!current.empty()) Doc().SetCurrentFile(current);
    if (c.chosenFile) front_.filesToSave.push_back(PathOf(c.chosenFile));
    // Taken after the list is set up and just before the command, because setting up changes the
    // status too; a cancelled save must leave this very text.
    const std::string statusBefore = Doc().StatusText();

    (form_.get()->*c.action)->trigger();

    if (*c.writtenFile) {
      const std::string written = PathOf(c.writtenFile);
      // The first 55 characters are the same in memory and on disk: 32 of digest, 3 for the marker
      // between spaces, 17 of date and time, and 3 more for " : ". Only the path after them
      // differs, as the saved line names a file in the list's folder by "a.txt" alone.
      EXPECT_EQ(ReadBytes(written), LineAt(0).substr(0, 55) + "a.txt\r\n");
      EXPECT_EQ(form_->StatusText->text().toStdString(), "Saved : " + written);
      EXPECT_TRUE(front_.boxes.empty());
    }
    if (*c.failedFile) {
      const std::string failed = PathOf(c.failedFile);
      ASSERT_EQ(front_.boxes.size(), 1u);
      EXPECT_EQ(front_.boxes[0].kind, "information");
      EXPECT_EQ(front_.boxes[0].text, "Unable to save digest list to " + failed + failureTail);
      EXPECT_EQ(front_.boxes[0].caption, Doc().ApplicationTitle());
      EXPECT_EQ(form_->StatusText->text().toStdString(), "Error saving: " + failed);
      if (c.currentReadOnly) {
        EXPECT_EQ(ReadBytes(current), "as it was");
      }
    }
    if (!*c.writtenFile && !*c.failedFile) {
      EXPECT_TRUE(front_.boxes.empty());
      EXPECT_EQ(form_->StatusText->text().toStdString(), statusBefore);
    }
    // The current file moves only when a save succeeds. After the failed save into a missing
    // folder, and after a cancelled dialog, it is still list.md5.
    EXPECT_EQ(Doc().CurrentFile(), PathOf(c.currentAfter));
    EXPECT_EQ(form_->windowTitle().toStdString(),
              fs::path(c.currentAfter).filename().string() + " - Provendex");
    // Gives write permission back, so that nothing after this case meets a read-only file.
    if (c.currentReadOnly) ::chmod(current.c_str(), 0644);
  }
}

// --- The view ------------------------------------------------------------------------

TEST_F(MainFormTest, ModelReportsOneRowForOneLine) {
  // The tester checks the rules of Qt's model interface whenever the model signals a change, and
  // in this mode a breach ends the run at once.
  QAbstractItemModelTester tester(&form_->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  const std::string a = File("a", "1"), b = File("b", "2");
  Doc().ProcessFile(a, "", false);
  // The spies are created after the first line was added, so they count only what follows. The
  // arguments of rowsInserted are parent, first and last; the second line must therefore give 1
  // and 1.
  QSignalSpy inserted(&form_->Model(), &QAbstractItemModel::rowsInserted);
  QSignalSpy reset(&form_->Model(), &QAbstractItemModel::modelReset);
  QSignalSpy changed(&form_->Model(), &QAbstractItemModel::dataChanged);

  Doc().ProcessFile(b, "", false);  // appended
  ASSERT_EQ(inserted.size(), 1);
  EXPECT_EQ(inserted[0][1].toInt(), 1);
  EXPECT_EQ(inserted[0][2].toInt(), 1);
  EXPECT_TRUE(changed.isEmpty());

  // The path is already in the list, so processing it again must rewrite row 0 and not append. A
  // whole reset would also show the right text, but would cost the view its place, so none is
  // allowed.
  File("a", "changed");
  Doc().ProcessFile(a, "", false);  // rewritten in place, now marked
  ASSERT_EQ(changed.size(), 1);
  EXPECT_EQ(changed[0][0].toModelIndex().row(), 0);
  EXPECT_EQ(changed[0][1].toModelIndex().row(), 0);
  EXPECT_EQ(inserted.size(), 1);
  EXPECT_TRUE(reset.isEmpty());
  EXPECT_EQ(form_->Model().data(form_->Model().index(0)).toString().toStdString(), LineAt(0));
}

TEST_F(MainFormTest, ChangedAndFailedLinesStandOutWithTheirTextUnchanged) {
  const std::string a = File("a", "1");
  Doc().ProcessFile(a, "", false);
  // Same path, so this rewrites row 0. The digest given is not that of the content, which turns
  // the line into a changed one.
  Doc().ProcessFile(a, std::string(32, '0'), false);
  Doc().ProcessFile(PathOf("missing"), "", false);
  Doc().ProcessFile(File("b", "2"), "", false);
  // Built by appending: GCC 12 sees a false overlap in "#" + std::string(...).
  std::string comment = "#";
  // The "#" and 32 spaces fill indexes 0 to 32, which puts the star at index 33, exactly where a
  // digest line has its marker. The line must still be taken for a comment, so the kind cannot be
  // judged by that column alone.
  comment.append(32, ' ').append("* a comment with a star in the marker column");
  Doc().AddCommentLine(comment);
  using Kind = DigestListModel::LineKind;
  const Kind expected[] = {Kind::Changed, Kind::Error, Kind::Digest, Kind::Comment};
  for (int row = 0; row < 4; ++row) {
    SCOPED_TRACE(row);
    const QModelIndex index = form_->Model().index(row);
    EXPECT_EQ(index.data(DigestListModel::LineKindRole).toInt(), static_cast<int>(expected[row]));
    EXPECT_EQ(index.data().toString().toStdString(), LineAt(row));
    const bool standsOut = expected[row] == Kind::Changed || expected[row] == Kind::Error;
    EXPECT_EQ(index.data(Qt::BackgroundRole).isValid(), standsOut);
  }
}

// A list of `files` files, every `missingEvery`th one missing, re-checked in
// the window; the lines that will be problems are the missing ones.
class BatchedLinesTest : public MainFormTest {
 protected:
  // With missingEvery 7 the missing files are those whose number leaves a remainder of 6: f6, f13,
  // f20 and so on. They are never created, and their entry gets 32 zeros because there is no
  // content to digest. At 40 files that makes 5 missing.
  std::string ListOf(int files, int missingEvery) {
    std::string text;
    for (int i = 0; i < files; ++i) {
      const std::string name = "f" + std::to_string(i);
      const bool missing = i % missingEvery == missingEvery - 1;
      const std::string digest = missing ? std::string(32, '0') : DigestOf(File(name, name));
      text += digest + " : 12/15/26 01:52:44 : " + name + "\r\n";
    }
    return File("list.md5", text);
  }

  // The source rows the filter shows.
  std::vector<int> ShownRows() {
    // Translated to source rows so that the result can be compared directly with ErrorLines(),
    // which is worked out from the document without the filter.
    std::vector<int> rows;
    for (int row = 0; row < form_->ShownLines().rowCount(); ++row)
      rows.push_back(form_->ShownLines().SourceRow(row));
    return rows;
  }

  std::vector<int> ErrorLines() {
    std::vector<int> lines;
    for (int i = 0; i < Doc().Count(); ++i)
      if (DigestListModel::KindOf(Doc().Line(i)) == DigestListModel::LineKind::Error) lines.push_back(i);
    return lines;
  }
};

// While a command runs, appended lines wait and reach the view in one
// insertion when shown, selected as the document has them (the missing
// files' lines are not); what still waits is shown when the command ends.
TEST_F(BatchedLinesTest, AListReadReachesTheViewInBatchesSelectedAsTheDocumentHasThem) {
  front_.filesToOpen = {ListOf(40, 7)};
  QAbstractItemModelTester tester(&form_->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  QSignalSpy inserted(&form_->Model(), &QAbstractItemModel::rowsInserted);
  int rowsWhileWaiting = -1;
  front_.onPendingMessages = [&] {
    // Acts once, at the moment when 20 lines have been read. The second condition keeps later
    // calls at the same count from showing lines again, which would spoil the count of insertions.
    if (Doc().Count() != 20 || rowsWhileWaiting >= 0) return;
    rowsWhileWaiting = form_->Model().rowCount();
    form_->Model().ShowWaitingLines();  // as the window's pace has it
    form_->Model().SyncSelectionToView();
    EXPECT_EQ(form_->Model().rowCount(), 20);
    EXPECT_EQ(ViewSelection(), DocumentSelection());
  };

  form_->FileOpenMI->trigger();

  // Starts at -1, so 0 shows both that the callback ran at 20 lines and that the model had no rows
  // yet at that time.
  EXPECT_EQ(rowsWhileWaiting, 0);
  ASSERT_EQ(Doc().Count(), 40);
  EXPECT_EQ(form_->Model().rowCount(), 40);
  // Forty lines in two insertions: rows 0 to 19 from the callback, and rows 20 to 39 when the
  // command ended.
  ASSERT_EQ(inserted.size(), 2);
  EXPECT_EQ(inserted[0][1].toInt(), 0);
  EXPECT_EQ(inserted[0][2].toInt(), 19);
  EXPECT_EQ(inserted[1][1].toInt(), 20);
  EXPECT_EQ(inserted[1][2].toInt(), 39);
  // f6, f13, f20, f27 and f34 are missing, so 35 of the 40 lines are expected to be selected.
  EXPECT_EQ(DocumentSelection().size(), 40u - ErrorLines().size());
  EXPECT_EQ(ViewSelection(), DocumentSelection());
  EXPECT_EQ(form_->StatusText->text().toStdString(), "Current file is now " + PathOf("list.md5"));
}

// The problem filter, turned off and on while lines wait, shows each problem
// once when they come: it counts the rows its source shows, not the
// document's lines.
TEST_F(BatchedLinesTest, TheProblemFilterShowsEachWaitingProblemOnce) {
  front_.filesToOpen = {ListOf(30, 3)};
  QAbstractItemModelTester tester(&form_->ShownLines(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  form_->ViewShowOnlyProblemsMI->setChecked(true);
  std::vector<int> shownAfterTwenty;
  front_.onPendingMessages = [&] {
    // Ten lines are in the document but none has a row yet. A filter that rebuilt itself from the
    // document would pick up 2, 5 and 8 now and again when their rows arrive.
    if (Doc().Count() == 10) {
      form_->ViewShowOnlyProblemsMI->setChecked(false);
      form_->ViewShowOnlyProblemsMI->setChecked(true);
    }
    if (Doc().Count() == 20 && shownAfterTwenty.empty()) {
      form_->Model().ShowWaitingLines();
      shownAfterTwenty = ShownRows();
    }
  };

  form_->FileOpenMI->trigger();

  // Every third file is missing, so the problems among the first 20 lines are 2, 5, 8, 11, 14 and
  // 17; the next one, 20, has not been read yet.
  EXPECT_EQ(shownAfterTwenty, (std::vector<int>{2, 5, 8, 11, 14, 17}));
  ASSERT_EQ(ErrorLines().size(), 10u);
  EXPECT_EQ(ShownRows(), ErrorLines());
}

// Lines waiting to be shown are shown before the list changes otherwise:
// a line rewritten while it waits, lines removed, the list emptied.
TEST_F(BatchedLinesTest, WaitingLinesAreShownBeforeTheListChangesOtherwise) {
  QAbstractItemModelTester tester(&form_->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  const std::string a = File("a", "1"), b = File("b", "2"), c = File("c", "3");
  // Batching is switched on by hand here, without a command, so the test decides when waiting
  // lines are shown.
  form_->Model().SetBatchingAppends(true);
  for (const std::string& path : {a, b, c}) Doc().ProcessFile(path, "", false);
  EXPECT_EQ(form_->Model().rowCount(), 0);

  File("b", "changed");
  Doc().ProcessFile(b, "", false);  // rewritten while it waits: no row to tell of
  EXPECT_EQ(form_->Model().rowCount(), 0);
  // The document has three lines but the model has no rows, so asking for row 1 must give an empty
  // value and not the waiting line.
  EXPECT_EQ(form_->Model().data(form_->Model().index(1)), QVariant());

  Doc().DeselectAll();
  Doc().SetSelected(0, true);
  Doc().DeleteSelectedLines();  // the waiting lines are shown first, then one goes
  EXPECT_EQ(form_->Model().rowCount(), 2);
  // Of the three lines a goes, so b moves up to row 0. Its "*" shows that the rewriting done while
  // it waited was not lost.
  EXPECT_EQ(form_->Model().data(form_->Model().index(0)).toString().toStdString(), LineAt(0));
  EXPECT_EQ(LineAt(0)[33], '*');

  // The line of a was deleted, so this appends a new one, which waits: the document has three
  // lines while the model still has two rows.
  Doc().ProcessFile(a, "", false);
  EXPECT_EQ(form_->Model().rowCount(), 2);
  Doc().Clear();
  EXPECT_EQ(form_->Model().rowCount(), 0);
  Doc().ProcessFile(c, "", false);
  form_->Model().SetBatchingAppends(false);  // the end of the command shows the rest
  EXPECT_EQ(form_->Model().rowCount(), 1);
  EXPECT_EQ(ViewSelection(), std::vector<int>{0});
}

// The status text changes with every file: each change repaints the text,
// not the work display beside it; what changes the status line's layout
// still lays it out.
TEST_F(MainFormTest, ANewStatusTextRepaintsTheTextNotTheWorkDisplay) {
  struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
      // Counts the paint events and lets them through; returning true would swallow them and keep
      // the bar from being drawn.
      if (event->type() == QEvent::Paint) ++paints;
      return false;
    }
  } barPaints;
  ShowForm();
  form_->WorkDisplay->show();
  // Lets the first painting of the window and the work display finish before the counter is
  // installed, since those paints would be counted as well.
  QCoreApplication::processEvents();
  form_->WorkDisplay->Bar->installEventFilter(&barPaints);

  for (int i = 0; i < 3; ++i) {
    Doc().SetStatusText("Processing : " + PathOf("file" + std::to_string(i)));
    // Handled after each text, because Qt merges pending repaints and three changes in a row could
    // otherwise be tested as one.
    QCoreApplication::processEvents();
    EXPECT_EQ(form_->StatusText->text().toStdString(), Doc().StatusText());
  }
  EXPECT_EQ(barPaints.paints, 0);

  const int widthBeside = form_->StatusText->width();
  form_->WorkDisplay->hide();
  QCoreApplication::processEvents();
  // Hiding the work display frees its room, and the label can only become wider if the status line
  // was laid out again.
  EXPECT_GT(form_->StatusText->width(), widthBeside);
}

TEST_F(MainFormTest, SelectionFollowsThePersonTheKeyboardAndTheDocument) {
  for (const char* name : {"a", "b", "c"}) Doc().ProcessFile(File(name, name), "", false);
  Doc().DeselectAll();
  // Brings the view in line at once. Without this call the view follows only when events are next
  // processed, as the step with processEvents further down relies on.
  form_->Model().SyncSelectionToView();
  EXPECT_TRUE(ViewSelection().empty());

  SelectInView({0, 2});
  EXPECT_EQ(DocumentSelection(), (std::vector<int>{0, 2}));

  Doc().SetSelected(1, true);
  Doc().SetSelected(0, false);
  QCoreApplication::processEvents();  // the view follows at the next turn
  EXPECT_EQ(ViewSelection(), (std::vector<int>{1, 2}));

  ShowForm();  // and the keyboard moves it
  form_->Md5List->setFocus();
  // Making row 0 current gives the keys a starting point: Down moves to row 1, and Shift+End then
  // extends from there to the last row, giving 1 and 2.
  form_->Md5List->setCurrentIndex(form_->Model().index(0));
  QTest::keyClick(form_->Md5List, Qt::Key_Down);
  EXPECT_EQ(DocumentSelection(), std::vector<int>{1});
  QTest::keyClick(form_->Md5List, Qt::Key_End, Qt::ShiftModifier);
  EXPECT_EQ(DocumentSelection(), (std::vector<int>{1, 2}));
}

TEST_F(MainFormTest, RightClickOpensThePopupAndKeepsTheSelection) {
  for (const char* name : {"a", "b", "c"}) Doc().ProcessFile(File(name, name), "", false);
  ShowForm();
  QWidget* viewport = form_->Md5List->viewport();
  // The position of a row is known only once the list is shown and laid out, so it is worked out
  // after ShowForm().
  const QPoint onRow2 = form_->Md5List->visualRect(form_->Model().index(2)).center();
  QTest::mouseClick(viewport, Qt::LeftButton, {}, form_->Md5List->visualRect(form_->Model().index(0)).center());
  ASSERT_EQ(DocumentSelection(), std::vector<int>{0});

  // Row 2 is not selected, and by default a Qt list selects such a row on a right press. The
  // selection of row 0 has to survive that.
  QTest::mouseClick(viewport, Qt::RightButton, {}, onRow2);
  // QTest's click delivers just the press and the release, so the request for a context menu is
  // sent separately, with the same point in both viewport and screen coordinates.
  QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, onRow2, viewport->mapToGlobal(onRow2));
  QApplication::sendEvent(viewport, &menuEvent);

  EXPECT_TRUE(form_->PopupMenu->isVisible());
  EXPECT_EQ(DocumentSelection(), std::vector<int>{0});
  EXPECT_EQ(ViewSelection(), std::vector<int>{0});
  form_->PopupMenu->hide();

  // Shows that the point really lies on row 2 and that clicks there do reach the selection;
  // without it, the right click could have kept the selection simply by missing the row.
  QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, onRow2);  // the control case
  EXPECT_EQ(DocumentSelection(), (std::vector<int>{0, 2}));
}

// The keyboard opens the pop-up menu with Shift+F10 as with the Menu key,
// under the current line, and the selection stays.
TEST_F(MainFormTest, ShiftF10OpensThePopupMenuUnderTheCurrentLine) {
  for (const char* name : {"a", "b", "c"}) Doc().ProcessFile(File(name, name), "", false);
  Doc().DeselectAll();
  ShowForm();
  form_->Md5List->setFocus();
  form_->Md5List->setCurrentIndex(form_->Model().index(1));
  // Taken after the current row is set, because that call can change the selection itself; only
  // the effect of the key press is to be compared.
  const std::vector<int> selection = DocumentSelection();

  QTest::keyClick(form_->Md5List, Qt::Key_F10, Qt::ShiftModifier);

  ASSERT_TRUE(form_->PopupMenu->isVisible());
  const QRect line = form_->Md5List->visualRect(form_->Model().index(1));
  // The rectangle of a line is in the viewport's coordinates while a menu's position is in those
  // of the screen, hence the mapping.
  EXPECT_EQ(form_->PopupMenu->pos(), form_->Md5List->viewport()->mapToGlobal(line.bottomLeft()));
  EXPECT_EQ(DocumentSelection(), selection);
  form_->PopupMenu->hide();
}

// The status line is one line that never widens the window: a name with a
// line feed shows it escaped, and a text too long for the line shows where
// it was cut. The label's text is still the whole text.
TEST_F(MainFormTest, StatusTextsShowOnOneLineAndSayWhereTheyWereCut) {
  // A backslash is doubled only in a text where something else is escaped. There "\n" could
  // otherwise mean either a line feed or a backslash before an n; a text with nothing to escape,
  // such as "/a\b", is shown as it is.
  const struct {
    const char* name;
    std::string status;
    std::string shown;
  } cases[] = {
      {"a line feed", "Processing : /data/two\nlines", "Processing : /data/two\\nlines"},
      {"a line feed beside a backslash", "Processing : /a\\b\nc", "Processing : /a\\\\b\\nc"},
      {"a tab and a bell", "Saved : /x\ty\az", "Saved : /x\\ty\\x07z"},
      {"nothing to escape", "Processing : /a\\b", "Processing : /a\\b"},
  };
  ShowForm();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Doc().SetStatusText(c.status);
    QCoreApplication::processEvents();
    EXPECT_EQ(form_->StatusText->text().toStdString(), c.shown);
  }

  // The list's rows too.
  Doc().AddCommentLine("# two\nlines");
  EXPECT_EQ(form_->Model().data(form_->Model().index(Doc().Count() - 1)).toString().toStdString(),
            "# two\\nlines");

  // At 300 pixels the path of more than 200 characters cannot fit. The width is checked again
  // after the text is set, as a label normally asks for room for its whole text and would push the
  // window wider.
  form_->resize(300, form_->height());
  const std::string longPath = "/" + std::string(200, 'p') + "/photo.jpg";
  Doc().SetStatusText("Processing : " + longPath);
  QCoreApplication::processEvents();
  EXPECT_EQ(form_->width(), 300);
  const QString shown = form_->StatusText->ShownText();
  EXPECT_TRUE(shown.contains(QStringLiteral("…"))) << shown.toStdString();
  EXPECT_TRUE(shown.startsWith("Processing : /p")) << shown.toStdString();
  // The cut lies in the middle, so both the start of the message and the name of the file remain
  // readable.
  EXPECT_TRUE(shown.endsWith("photo.jpg")) << shown.toStdString();
  EXPECT_LE(form_->StatusText->fontMetrics().horizontalAdvance(shown), form_->StatusText->contentsRect().width());
}

// --- Errors and commands while a list is read ----------------------------------------

TEST_F(MainFormTest, AnErrorInACommandIsShownOnceAndTheWindowGoesOn) {
  // With room for two lines, dropping four files fails at the third. One error is expected, not
  // one each for c and d, and the two lines already added stay.
  MakeForm(/*lineLimit=*/2);
  const std::string a = File("a", "1"), b = File("b", "2"), c = File("c", "3"), d = File("d", "4");

  form_->DropFile->DropFiles({a, b, c, d});

  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_EQ(errors_[0].text, "Unable to insert a line");
  EXPECT_EQ(errors_[0].caption, "Provendex");
  EXPECT_EQ(Doc().Count(), 2);
  // The busy state and the refusal of drops must end even when the command ends with an error, or
  // the window would take no further command.
  EXPECT_FALSE(form_->Busy());
  EXPECT_TRUE(form_->DropFile->EnableDrop());
  form_->ListCopyToClipboardMI->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), Doc().WholeText());
  EXPECT_EQ(errors_.size(), 1u);
}

TEST_F(MainFormTest, CommandsAndDropsWaitWhileAListIsRead) {
  std::string list;
  for (const char* name : {"a", "b", "c"}) {
    const std::string path = File(name, name);
    list += DigestOf(path) + " : 12/15/26 01:52:44 : " + name + "\r\n";
  }
  const std::string listPath = File("list.md5", list);
  const std::string late = File("late", "dropped while reading");
  int turns = 0;
  front_.onPendingMessages = [&] {
    // Acts on the first turn only; later turns would add further answers and make the count
    // checked at the end meaningless.
    if (++turns != 1) return;
    EXPECT_TRUE(form_->Busy());
    EXPECT_FALSE(form_->DropFile->EnableDrop());
    EXPECT_FALSE(form_->RemoveAll1->isEnabled());
    // A Yes is held ready. If either attempt below got as far as asking, it would use up this
    // answer and empty the list, so finding the answer still there proves that nothing was asked.
    front_.answers = {true};
    form_->RemoveAll1->trigger();
    // Triggering a disabled action does nothing in Qt, so the line above tests only the disabling.
    // This calls the handler directly, which has to refuse by itself while the window is busy.
    form_->RemoveAll1Click();  // a queued key press arriving anyway
    form_->DropFile->DropFiles({late});
  };
  front_.filesToOpen = {listPath};

  form_->FileOpenMI->trigger();

  // Three lines, not four: the drop made during the read is refused and is not kept for later.
  ASSERT_EQ(Doc().Count(), 3);
  for (int row = 0; row < 3; ++row) EXPECT_EQ(fs::path(provendex::LinePath(LineAt(row))).filename(), std::string(1, "abc"[row]));
  EXPECT_EQ(front_.answers.size(), 1u);  // nothing asked
  EXPECT_FALSE(form_->Busy());
  EXPECT_TRUE(form_->DropFile->EnableDrop());
  EXPECT_TRUE(form_->RemoveAll1->isEnabled());
  form_->DropFile->DropFiles({late});  // taken once the read is over
  EXPECT_EQ(Doc().Count(), 4);
}

// --- Help, About, Exit -----------------------------------------------------------------

TEST_F(MainFormTest, HelpIsShownModallyAndExitClosesTheWindow) {
  THelpForm help(form_.get());
  form_->SetHelpForm(&help);
  ShowForm();
  QWidget* shown = nullptr;
  // Showing the help runs an event loop of its own and returns only when the form is closed. The
  // timer is therefore set beforehand; it fires inside that loop and closes the form, without
  // which the test would hang.
  QTimer::singleShot(0, [&] {
    shown = QApplication::activeModalWidget();
    if (shown) shown->close();
  });
  form_->HelpHelpMI->trigger();
  // If no modal window was up when the timer fired, this is still null and the check fails.
  EXPECT_EQ(shown, &help);

  form_->FileExitMI->trigger();
  EXPECT_FALSE(form_->isVisible());
}

}  // namespace
