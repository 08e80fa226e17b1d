// The main window driven through its actions, its drop target and the
// scripted front end, without a display; and the built program run whole.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <sys/stat.h>
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "digest_list_model.h"
#include "help_form.h"
#include "main_form.h"
#include "provendex/file_digest.h"
#include "provendex/parallel_digest_provider.h"
#include "qel_drop_file.h"
#include "deep_folder_chain.h"
#include "fixed_moment.h"
#include "scripted_front_end.h"
#include "work_progress_bar.h"

namespace {

using provendex::DigestListModel;
using provendex::TMainForm;
using provendex::TQelDropFile;
namespace fs = std::filesystem;

using provendex::kErrorText;

using provendex::testing::FixedMoment;

// A file that cannot be opened gives an empty string, so a comparison with expected bytes fails
// instead of crashing.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary: it is flushed and closed at the end of the statement, so the bytes
// are on disk when this returns.
void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The expected digests come from the program's own function. A failure is recorded with the path,
// but the test goes on with whatever the string then holds.
std::string DigestOf(const std::string& path) {
  std::string digest;
  EXPECT_TRUE(provendex::FileDigest(path, digest)) << path;
  return digest;
}

// Reads the bytes as UTF-8, so a name in another encoding would not survive the way through a
// QString.
QString Q(const std::string& bytes) { return QString::fromStdString(bytes); }

// A window over a scripted front end, with files in a temporary folder.
class MainFormTest : public ::testing::Test {
 protected:
  // Tests that loop over cases call this again for a new window. The folder, the scripted front
  // end and the Ctrl flag are not reset by it, which is why such loops clear or set those
  // themselves.
  void SetUp() override { MakeForm(); }

  void MakeForm(std::size_t lineLimit = SIZE_MAX, provendex::DigestProvider* provider = nullptr) {
    MakeForm(TestSetup(lineLimit, provider));
  }

  // The old window goes before the new one is built, as both would use the same front end. A
  // reference taken from Doc() before this call is dead afterwards.
  void MakeForm(TMainForm::Setup setup) {
    form_.reset();
    errors_.clear();
    form_ = std::make_unique<TMainForm>(std::move(setup));
  }

  // The scripted front end, a fixed clock, errors recorded.
  TMainForm::Setup TestSetup(std::size_t lineLimit = SIZE_MAX, provendex::DigestProvider* provider = nullptr) {
    TMainForm::Setup setup;
    // Lent by pointer: front_ has to live as long as the window does.
    setup.frontEnd = &front_;
    // With the clock fixed, a line digested here carries the stamp 12/15/26 01:52:44, so tests can
    // compare whole lines.
    setup.documentOptions.clock = [] { return FixedMoment(); };
    setup.documentOptions.timestampFormat = provendex::TimestampFormat{};
    setup.documentOptions.lineLimit = lineLimit;
    // Errors are kept in errors_ instead of opening a modal box, which would wait for a person and
    // hang the test.
    setup.errorBox = [this](const std::string& text, const std::string& caption) {
      errors_.push_back({"error", text, caption});
    };
    // Read at the moment of the call, so a test can change ctrlDown_ after the window is built.
    setup.ctrlKeyDown = [this] { return ctrlDown_; };
    // Null leaves the window its own provider, which digests ahead on worker threads.
    setup.digestProvider = provider;
    return setup;
  }

  // Names are bytes: a name need not be valid UTF-8.
  std::string PathOf(const std::string& name) const { return dir_.path().toStdString() + "/" + name; }

  // Makes the folders in between, replaces a file already there, and returns the absolute path.
  std::string File(const std::string& name, const std::string& bytes) {
    const std::string path = PathOf(name);
    fs::create_directories(fs::path(path).parent_path());
    WriteBytes(path, bytes);
    return path;
  }

  provendex::DigestDocument& Doc() { return form_->Document(); }

  // A copy, so the text stays as it was when later commands change the list.
  std::string LineAt(int index) { return std::string(Doc().Line(index)); }

  std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    for (int i = 0; i < Doc().Count(); ++i) lines.push_back(LineAt(i));
    return lines;
  }

  // The selection as the document holds it. Tests compare it with ViewSelection(), as the two are
  // kept apart and brought together by the model.
  std::vector<int> DocumentSelection() {
    std::vector<int> rows;
    for (int i = 0; i < Doc().Count(); ++i)
      if (Doc().Selected(i)) rows.push_back(i);
    return rows;
  }

  std::vector<int> ViewSelection() {
    std::vector<int> rows;
    // Qt promises no order for the selected indexes, hence the sort before rows are compared.
    for (const QModelIndex& index : form_->Md5List->selectionModel()->selectedIndexes())
      rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
  }

  // Selects rows in the view, as a person would; the document follows.
  void SelectInView(const std::vector<int>& rows) {
    form_->Model().SyncSelectionToView();  // as the turn of the event loop before a click does
    QItemSelectionModel* selection = form_->Md5List->selectionModel();
    selection->clearSelection();
    for (int row : rows) selection->select(form_->Model().index(row), QItemSelectionModel::Select);
  }

  // Key presses and focus need an active window. The assertion leaves only this helper, so the
  // calling test still runs on after a failure.
  void ShowForm() {
    form_->show();
    form_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
  }

  QTemporaryDir dir_;
  provendex::testing::ScriptedFrontEnd front_;
  std::vector<provendex::testing::ScriptedFrontEnd::Box> errors_;
  bool ctrlDown_ = false;
  // Declared last and so destroyed first: the window is gone before the front end, the error list
  // and the Ctrl flag that it reaches by pointer or capture.
  std::unique_ptr<TMainForm> form_;
};

// --- The menus --------------------------------------------------------------------

TEST_F(MainFormTest, MenusHoldTheItemsInOrderWithTheirShortcuts) {
  // Gives the text and shortcut of each item, with "-" for a separator. The portable form of a
  // shortcut reads the same on any platform and in any language.
  const auto itemsOf = [](QMenu* menu) {
    std::vector<std::pair<QString, QString>> items;
    for (QAction* action : menu->actions())
      items.emplace_back(action->isSeparator() ? QStringLiteral("-") : action->text(),
                         action->shortcut().toString(QKeySequence::PortableText));
    return items;
  };
  using Items = std::vector<std::pair<QString, QString>>;
  QList<QAction*> bar = form_->menuBar()->actions();
  // Fatal, because the lines below index into the bar.
  ASSERT_EQ(bar.size(), 4);
  EXPECT_EQ(bar[0]->text(), "&File");
  EXPECT_EQ(bar[1]->text(), "&List");
  EXPECT_EQ(bar[2]->text(), "&View");
  EXPECT_EQ(bar[3]->text(), "&Help");
  EXPECT_EQ(itemsOf(form_->FileMenu), (Items{{"&Open...", ""},
                                             {"O&pen Without Processing...", ""},
                                             {"&Save", "Ctrl+S"},
                                             {"Save &As...", ""},
                                             {"&Close File", ""},
                                             {"-", ""},
                                             {"E&xit", ""}}));
  EXPECT_EQ(itemsOf(form_->ListMenu), (Items{{"&Add a .md5 File...", ""},
                                             {"&Remove All...", ""},
                                             {"Clear All &Markers", ""},
                                             {"&Force Update", "Ctrl+F"},
                                             {"&Recalculate", "Ctrl+R"},
                                             {"-", ""},
                                             {"&Copy to Clipboard", "Ctrl+C"},
                                             {"Calculate List &Digest", ""},
                                             {"Add Check &Record", ""}}));
  EXPECT_EQ(itemsOf(form_->HelpMenu), (Items{{"&Help...", ""}, {"&About...", ""}}));
  EXPECT_EQ(itemsOf(form_->PopupMenu), (Items{{"&Remove", ""},
                                              {"Clear &Marker", ""},
                                              {"&Force Update", ""},
                                              {"&Recalculate", ""}}));
}

TEST_F(MainFormTest, StartsWithTheDesignedTextsAndAFixedPitchList) {
  EXPECT_EQ(form_->windowTitle(), "Provendex");
  EXPECT_EQ(form_->StatusText->text(), "Right click in list for menu");
  // Narrow and wide characters must advance as far as "0" does, otherwise the digest, stamp and
  // path columns would not line up.
  const QFontMetrics metrics(form_->Md5List->font());
  for (const char character : {'i', 'W', '*', ':', ' '})
    EXPECT_EQ(metrics.horizontalAdvance(QLatin1Char(character)), metrics.horizontalAdvance(QLatin1Char('0')))
        << character;
  EXPECT_EQ(form_->Md5List->selectionMode(), QAbstractItemView::ExtendedSelection);
  EXPECT_TRUE(form_->Md5List->uniformItemSizes());
}

// --- The pop-up menu ------------------------------------------------------------

// Lines as short descriptions: the file's letter and the marker ("b*"), with
// "~" when the digest is not that of the file as it is now (the line was not
// re-digested since the file changed); the letter and "!" for the error
// text; "#" for the comment.
class PopupCommandTest : public MainFormTest {
 protected:
  // Builds the five lines in the order the row numbers of the cases rely on: a is 0, b 1, c 2, d 3
  // and the comment 4. The files are written anew each time, since some cases change or delete
  // them.
  void SetUp() override {
    MainFormTest::SetUp();
    for (const char* name : {"a", "b", "c", "d"}) File(name, std::string("content of ") + name);
    Doc().ProcessFile(PathOf("a"), "", false);
    // A recorded digest that differs from the file's own marks the line with "*". The line itself
    // then holds the digest of the file as it is now, so it is described as "b*" without "~".
    Doc().ProcessFile(PathOf("b"), std::string(32, '0'), false);  // recorded as changed
    Doc().ProcessFile(PathOf("c"), "", false);
    Doc().ProcessFile(PathOf("d"), "", false);
    Doc().AddCommentLine("# photos of 2026");
    // Processing a file leaves its line selected, so the selection is emptied to let each case
    // begin with its own.
    Doc().DeselectAll();
    // A known text, so a command that has nothing to do can be seen to leave the status alone.
    Doc().SetStatusText("before");
  }

  // A digest line has 32 digits, a blank, the marker at index 33 and another blank. An unchanged
  // file a therefore gives "a:", and a changed one whose line was renewed gives "a*".
  std::vector<std::string> Described() {
    std::vector<std::string> described;
    for (const std::string& line : Lines()) {
      if (line[0] == '#') {
        described.push_back(line == "# photos of 2026" ? "#" : "?");
        continue;
      }
      const std::string name = fs::path(provendex::LinePath(line)).filename();
      // The error text stands in the 32 places of the digest, so this must be asked before the
      // line is compared with a digest.
      if (line.compare(0, 32, kErrorText) == 0) {
        described.push_back(name + "!");
      } else {
        std::string digestNow;
        // A deleted file cannot be digested and so counts as not current: d is "d:~" after its
        // deletion until a command works on its line.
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
    // A pointer to member lets the table name an action before the window it belongs to exists; it
    // is applied to the window of each case.
    QAction* TMainForm::*action;
    std::vector<int> selected;
    bool changeFiles;  // c rewritten, d deleted before the command
    std::vector<std::string> lines;
    std::vector<int> selectedAfter;
    const char* status;
  };
  const std::vector<std::string> untouched{"a:", "b*", "c:", "d:", "#"};
  const std::vector<std::string> stale{"a:", "b*", "c:~", "d:~", "#"};  // c changed, d deleted
  // The selection afterwards shows what a command did with a line. Clearing markers deselects the
  // digest lines and keeps the comment, {1, 4} becoming {4}. Recalculating keeps the renewed line
  // and drops the failed one, {2, 3} becoming {2}. With nothing selected, neither lines nor status
  // change.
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
    SetUp();
    // Changed only after the lines were written, so they still hold the digests of the old
    // contents.
    if (c.changeFiles) {
      File("c", "changed");
      fs::remove(PathOf("d"));
    }
    SelectInView(c.selected);
    // Makes sure the selection made in the view has reached the document, since the commands would
    // otherwise be tested on the wrong lines.
    ASSERT_EQ(DocumentSelection(), c.selected);

    (form_.get()->*c.action)->trigger();

    EXPECT_EQ(Described(), c.lines);
    EXPECT_EQ(DocumentSelection(), c.selectedAfter);
    EXPECT_EQ(ViewSelection(), c.selectedAfter);
    EXPECT_EQ(form_->StatusText->text(), c.status);
    EXPECT_TRUE(errors_.empty());
  }
}

// --- List menu ------------------------------------------------------------------

TEST_F(MainFormTest, CopyToClipboardPutsEveryLineWithCrLf) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  // The clipboard is shared by the whole process. With this text in it first, copying an empty
  // list must really replace what was there.
  clipboard->setText("old");
  form_->ListCopyToClipboardMI->trigger();
  EXPECT_EQ(clipboard->text(), "");

  const std::string a = File("a", "1"), b = File("b", "2");
  Doc().ProcessFile(a, "", false);
  Doc().ProcessFile(b, "", false);
  Doc().AddCommentLine("# note");
  // One line is selected to show that the copy takes the whole list all the same and leaves the
  // selection alone.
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
  // A Qt item view answers Ctrl+C itself by copying its current item. Giving it one shows that the
  // menu's shortcut wins and two lines are copied, not one.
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
    // The front end outlives the window made by SetUp(), so boxes from the round before must be
    // dropped for the count below to hold.
    front_.boxes.clear();
    Doc().ProcessFile(File("a", "1"), "", false);
    Doc().SetCurrentFile(PathOf("list.md5"));
    front_.answers = {yes};
    form_->RemoveAll1->trigger();
    ASSERT_EQ(front_.boxes.size(), 1u);
    EXPECT_EQ(front_.boxes[0].text, "Are you sure you want to remove all list entries?");
    EXPECT_EQ(front_.boxes[0].caption, "Provendex");
    EXPECT_FALSE(front_.lastQuestionHadIcon);
    EXPECT_EQ(Doc().Count(), yes ? 0 : 1);
    // Yes empties the lines but does not close the list: the current file, and with it the title,
    // stays in both rounds.
    EXPECT_EQ(form_->windowTitle(), "list.md5 - Provendex");
    EXPECT_EQ(form_->Model().rowCount(), Doc().Count());
  }
}

TEST_F(MainFormTest, OpenShowsTheListFileInCaptionTitleAndStatus) {
  const std::string a = File("a.txt", "abc");
  // The entry names its file relative to the list's folder, and opening turns it into the absolute
  // path expected below.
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

// --- Saving ------------------------------------------------------------------------

TEST_F(MainFormTest, SaveAndSaveAsReportSuccessAndFailure) {
  const std::string failureTail = ".\nEnsure the file and directory are not write protected";
  struct Case {
    // A case expects a written file, a failure box, or, with both names empty, that nothing
    // happened at all.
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
    // The window is new for each case but the folder is the same, so files left by an earlier case
    // are still there and the current list is written again below.
    SetUp();
    front_.boxes.clear();
    front_.filesToSave.clear();
    const std::string a = File("a.txt", "abc");
    Doc().ProcessFile(a, "", false);
    const std::string current = *c.currentFile ? File(c.currentFile, "as it was") : "";
    if (c.currentReadOnly) {
      ASSERT_EQ(::chmod(current.c_str(), 0444), 0);
    }
    if (!current.empty()) Doc().SetCurrentFile(current);
    // With no file queued the front end answers as if the save dialog was cancelled.
    if (c.chosenFile) front_.filesToSave.push_back(PathOf(c.chosenFile));
    const std::string statusBefore = Doc().StatusText();

    (form_.get()->*c.action)->trigger();

    if (*c.writtenFile) {
      const std::string written = PathOf(c.writtenFile);
      // The line in memory has an absolute path, the saved one a path relative to the list. The
      // part before it is 55 characters: 32 digits, 3 for the marker and its blanks, 17 for the
      // stamp and 3 for the second separator.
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
      // Only here is there an earlier file to compare: the failed save must leave its bytes as
      // they were.
      if (c.currentReadOnly) {
        EXPECT_EQ(ReadBytes(current), "as it was");
      }
    }
    if (!*c.writtenFile && !*c.failedFile) {
      EXPECT_TRUE(front_.boxes.empty());
      EXPECT_EQ(form_->StatusText->text().toStdString(), statusBefore);
    }
    // The current file moves only when a save succeeds. After the failed "missing/x.md5" it is
    // still list.md5.
    EXPECT_EQ(Doc().CurrentFile(), PathOf(c.currentAfter));
    EXPECT_EQ(form_->windowTitle().toStdString(),
              fs::path(c.currentAfter).filename().string() + " - Provendex");
    // Made writable again, since the next case writes to the same name.
    if (c.currentReadOnly) ::chmod(current.c_str(), 0644);
  }
}

// --- Drops ---------------------------------------------------------------------------

TEST_F(MainFormTest, DropOfThreeFilesSelectsWhatItProcessed) {
  const std::string before = File("before", "x");
  Doc().ProcessFile(before, "", false);
  // Row 0 is selected before the drop, so the result {1, 3} also shows that the drop replaces an
  // earlier selection.
  SelectInView({0});
  const std::string a = File("a", "1"), b = File("b", "2");
  const std::string missing = PathOf("missing");

  // Calls the target directly, without the Qt events that a later test sends.
  form_->DropFile->DropFiles({a, missing, b});

  ASSERT_EQ(Doc().Count(), 4);
  EXPECT_EQ(provendex::LinePath(LineAt(1)), a);
  EXPECT_EQ(LineAt(2).substr(0, 32), kErrorText);
  EXPECT_EQ(provendex::LinePath(LineAt(3)), b);
  // The missing file gets its line with the error text at row 2, but that line is not selected.
  EXPECT_EQ(DocumentSelection(), (std::vector<int>{1, 3}));
  EXPECT_EQ(ViewSelection(), (std::vector<int>{1, 3}));
  EXPECT_TRUE(errors_.empty());
}

TEST_F(MainFormTest, DroppedListIsOpenedUnlessCtrlIsDown) {
  struct Case {
    const char* name;
    bool ctrl;
    bool opened;
  };
  // The extension begins at the first dot and is compared without regard to case. "LIST.MD5" is
  // therefore opened, while "report.final.md5" has the extension "final.md5" and is digested like
  // any other file.
  const Case cases[] = {
      {"list.md5", false, true},
      {"LIST.MD5", false, true},
      {"list.md5", true, false},
      {"report.final.md5", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.ctrl ? " with Ctrl" : ""));
    SetUp();
    const std::string a = File("a.txt", "abc");
    const std::string list = File(c.name, DigestOf(a) + " * 01/01/20 00:00:00 : a.txt\r\n");
    ctrlDown_ = c.ctrl;

    form_->DropFile->DropFiles({list});

    ASSERT_EQ(Doc().Count(), 1);
    // An opened list shows the file it names; a list that is not opened appears as a line of its
    // own.
    EXPECT_EQ(provendex::LinePath(LineAt(0)), c.opened ? a : list);
    EXPECT_EQ(Doc().CurrentFile(), c.opened ? list : "");
    EXPECT_EQ(form_->windowTitle().toStdString(), c.opened ? std::string(c.name) + " - Provendex" : "Provendex");
    fs::remove(list);
  }
}

TEST_F(MainFormTest, ARealDropEventDeliversTheExactBytesOfEachName) {
  const std::string spaced = File("with blank.txt", "1");
  // The byte E9 is an accented letter in Latin-1 but cannot stand alone in UTF-8.
  const std::string latin1 = File("caf\xE9.txt", "2");  // not valid UTF-8
  QMimeData data;
  // The second URL is put together by hand, with the byte as %E9. QUrl::fromLocalFile takes a
  // QString and would encode the letter as the two UTF-8 bytes %C3%A9, which name another file.
  data.setUrls({QUrl::fromLocalFile(Q(spaced)),
                QUrl(QStringLiteral("file://") + QString::fromLatin1(QUrl::toPercentEncoding(dir_.path(), "/")) +
                     QStringLiteral("/caf%E9.txt"))});

  // Sent to the window itself, so both the acceptance of the drag and the reading of the URLs are
  // exercised.
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(form_.get(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(form_.get(), &drop);
  EXPECT_TRUE(drop.isAccepted());

  ASSERT_EQ(Doc().Count(), 2);
  EXPECT_EQ(LineAt(0), DigestOf(spaced) + " : 12/15/26 01:52:44 : " + spaced);
  EXPECT_EQ(LineAt(1), DigestOf(latin1) + " : 12/15/26 01:52:44 : " + latin1);
  // Shown without harm, though not valid UTF-8.
  EXPECT_FALSE(form_->Model().data(form_->Model().index(1)).toString().isEmpty());
  fs::remove(latin1);  // QTemporaryDir cannot name it
}

// --- The view ------------------------------------------------------------------------

TEST_F(MainFormTest, ModelReportsOneRowForOneLine) {
  // Watches the model's signals from here on and ends the program when one breaks the rules of
  // Qt's models, such as rows added without notice.
  QAbstractItemModelTester tester(&form_->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  const std::string a = File("a", "1"), b = File("b", "2");
  // Done before the spies are made, so they count only what follows.
  Doc().ProcessFile(a, "", false);
  QSignalSpy inserted(&form_->Model(), &QAbstractItemModel::rowsInserted);
  QSignalSpy reset(&form_->Model(), &QAbstractItemModel::modelReset);
  QSignalSpy changed(&form_->Model(), &QAbstractItemModel::dataChanged);

  Doc().ProcessFile(b, "", false);  // appended
  ASSERT_EQ(inserted.size(), 1);
  // The arguments are parent, first and last row: both ends are 1, for the single line appended
  // after row 0.
  EXPECT_EQ(inserted[0][1].toInt(), 1);
  EXPECT_EQ(inserted[0][2].toInt(), 1);
  EXPECT_TRUE(changed.isEmpty());

  File("a", "changed");
  // The same path finds its line again, so the line is replaced and no row is added.
  Doc().ProcessFile(a, "", false);  // rewritten in place, now marked
  ASSERT_EQ(changed.size(), 1);
  EXPECT_EQ(changed[0][0].toModelIndex().row(), 0);
  EXPECT_EQ(changed[0][1].toModelIndex().row(), 0);
  EXPECT_EQ(inserted.size(), 1);
  // A reset would make the view forget its selection and its place, so a single line must not
  // cause one.
  EXPECT_TRUE(reset.isEmpty());
  EXPECT_EQ(form_->Model().data(form_->Model().index(0)).toString().toStdString(), LineAt(0));
}

TEST_F(MainFormTest, ChangedAndFailedLinesStandOutWithTheirTextUnchanged) {
  const std::string a = File("a", "1");
  Doc().ProcessFile(a, "", false);
  // The same path again with a recorded digest that does not match: row 0 becomes a changed line,
  // and no second one is added.
  Doc().ProcessFile(a, std::string(32, '0'), false);
  Doc().ProcessFile(PathOf("missing"), "", false);
  Doc().ProcessFile(File("b", "2"), "", false);
  // Built by appending: GCC 12 sees a false overlap in "#" + std::string(...).
  std::string comment = "#";
  // One "#" and 32 blanks put the star at index 33, where a digest line has its marker. The line
  // must still count as a comment.
  comment.append(32, ' ').append("* a comment with a star in the marker column");
  Doc().AddCommentLine(comment);
  using Kind = DigestListModel::LineKind;
  const Kind expected[] = {Kind::Changed, Kind::Error, Kind::Digest, Kind::Comment};
  for (int row = 0; row < 4; ++row) {
    SCOPED_TRACE(row);
    const QModelIndex index = form_->Model().index(row);
    EXPECT_EQ(index.data(DigestListModel::LineKindRole).toInt(), static_cast<int>(expected[row]));
    EXPECT_EQ(index.data().toString().toStdString(), LineAt(row));
    // Only changed and failed lines get a background; for the others the role must give no value,
    // so the view paints them as usual.
    const bool standsOut = expected[row] == Kind::Changed || expected[row] == Kind::Error;
    EXPECT_EQ(index.data(Qt::BackgroundRole).isValid(), standsOut);
  }
}

TEST_F(MainFormTest, SelectionFollowsThePersonTheKeyboardAndTheDocument) {
  for (const char* name : {"a", "b", "c"}) Doc().ProcessFile(File(name, name), "", false);
  Doc().DeselectAll();
  // Brings the view up to date at once instead of waiting for the event loop.
  form_->Model().SyncSelectionToView();
  EXPECT_TRUE(ViewSelection().empty());

  SelectInView({0, 2});
  EXPECT_EQ(DocumentSelection(), (std::vector<int>{0, 2}));

  // Now the change starts in the document: {0, 2} with 1 added and 0 removed gives {1, 2}.
  Doc().SetSelected(1, true);
  Doc().SetSelected(0, false);
  QCoreApplication::processEvents();  // the view follows at the next turn
  EXPECT_EQ(ViewSelection(), (std::vector<int>{1, 2}));

  ShowForm();  // and the keyboard moves it
  form_->Md5List->setFocus();
  // Makes row 0 both current and the only selected one, so the Down key moves to row 1, and
  // Shift+End then stretches the selection from there to the last row.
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
  // Taken after the window is shown, because the places of the rows are known only once the view
  // is laid out.
  const QPoint onRow2 = form_->Md5List->visualRect(form_->Model().index(2)).center();
  QTest::mouseClick(viewport, Qt::LeftButton, {}, form_->Md5List->visualRect(form_->Model().index(0)).center());
  ASSERT_EQ(DocumentSelection(), std::vector<int>{0});

  // QTest sends the button events only. The context menu event that a window system would add is
  // sent separately below.
  QTest::mouseClick(viewport, Qt::RightButton, {}, onRow2);
  QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, onRow2, viewport->mapToGlobal(onRow2));
  QApplication::sendEvent(viewport, &menuEvent);

  EXPECT_TRUE(form_->PopupMenu->isVisible());
  // The menu's commands work on the selected lines, so a right click on row 2 must not move the
  // selection away from row 0.
  EXPECT_EQ(DocumentSelection(), std::vector<int>{0});
  EXPECT_EQ(ViewSelection(), std::vector<int>{0});
  form_->PopupMenu->hide();

  // The same point with Ctrl and the left button does select row 2. That proves the right click
  // landed on a row and did not simply miss the list.
  QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, onRow2);  // the control case
  EXPECT_EQ(DocumentSelection(), (std::vector<int>{0, 2}));
}

// --- Errors and commands while a list is read ----------------------------------------

TEST_F(MainFormTest, AnErrorInACommandIsShownOnceAndTheWindowGoesOn) {
  MakeForm(/*lineLimit=*/2);
  const std::string a = File("a", "1"), b = File("b", "2"), c = File("c", "3"), d = File("d", "4");

  // The first two files fill the list. The third raises the error, which ends the whole drop, so
  // the fourth does not bring a second box.
  form_->DropFile->DropFiles({a, b, c, d});

  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_EQ(errors_[0].text, "Unable to insert a line");
  EXPECT_EQ(errors_[0].caption, "Provendex");
  EXPECT_EQ(Doc().Count(), 2);
  // The error must also undo the state of a running command; otherwise the menus and the drop
  // target would stay off for good.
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
  // Called whenever the work lets waiting events run, so this code acts in the middle of the
  // reading of the list.
  front_.onPendingMessages = [&] {
    // Acts at the first turn only; later turns let the reading finish undisturbed.
    if (++turns != 1) return;
    EXPECT_TRUE(form_->Busy());
    EXPECT_FALSE(form_->DropFile->EnableDrop());
    EXPECT_FALSE(form_->RemoveAll1->isEnabled());
    // A waiting Yes: if the question were asked after all, the list would be emptied and the
    // answer used up, and the checks below would show both.
    front_.answers = {true};
    form_->RemoveAll1->trigger();
    // Calls the handler directly, past the disabled action, so the handler has to refuse by
    // itself.
    form_->RemoveAll1Click();  // a queued key press arriving anyway
    form_->DropFile->DropFiles({late});
  };
  front_.filesToOpen = {listPath};

  form_->FileOpenMI->trigger();

  // Three lines mean that neither the removal nor the drop of the late file took effect, then or
  // afterwards.
  ASSERT_EQ(Doc().Count(), 3);
  for (int row = 0; row < 3; ++row) EXPECT_EQ(fs::path(provendex::LinePath(LineAt(row))).filename(), std::string(1, "abc"[row]));
  EXPECT_EQ(front_.answers.size(), 1u);  // nothing asked
  EXPECT_FALSE(form_->Busy());
  EXPECT_TRUE(form_->DropFile->EnableDrop());
  EXPECT_TRUE(form_->RemoveAll1->isEnabled());
  form_->DropFile->DropFiles({late});  // taken once the read is over
  EXPECT_EQ(Doc().Count(), 4);
}

TEST_F(MainFormTest, EscStopsADropBeingProcessed) {
  for (int i = 0; i < 20; ++i) File("folder/file" + std::to_string(i), std::to_string(i));
  const std::string after = File("after", "named after the folder");
  ShowForm();
  form_->Md5List->setFocus();
  // Presses Esc from inside the running drop, as soon as three files are done.
  front_.onProgress = [&](const provendex::WorkProgress& progress) {
    if (progress.filesDone == 3) QTest::keyClick(form_->Md5List, Qt::Key_Escape);
  };

  form_->DropFile->DropFiles({PathOf("folder"), after});

  // The work stops before the fourth file, and the file dropped beside the folder is left out too.
  EXPECT_EQ(Doc().Count(), 3);
  EXPECT_EQ(front_.workEnds, std::vector<bool>{true});  // the drop was one piece of work
  EXPECT_EQ(form_->StatusText->text(), "Cancelled");
  EXPECT_FALSE(form_->Busy());

  front_.onProgress = nullptr;  // Esc outside a piece of work does nothing
  QTest::keyClick(form_->Md5List, Qt::Key_Escape);
  form_->DropFile->DropFiles({after});
  // The three lines kept from the cancelled drop and one new: an Esc pressed while idle must not
  // cancel the next piece of work.
  EXPECT_EQ(Doc().Count(), 4);
}

// --- Long work: the work display, Cancel, digests computed ahead -----------------------

// A window over the real Qt front end whose clock moves only as lines are
// written, kPerLine each: the work display and the turns of the event loop
// then come at the same files on any machine, however fast.
class WorkDisplayTest : public MainFormTest {
 protected:
  // 100 files thus take exactly one second of the window's time, whatever the machine needs.
  static constexpr std::chrono::milliseconds kPerLine{10};

  // The figures are written as the person's locale writes numbers.
  void SetUp() override {
    // Set before the window is made, so that 1500 is written as "1,500".
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    MainFormTest::SetUp();
  }
  void TearDown() override { QLocale::setDefault(localeBefore_); }

  void MakeQtForm(provendex::DigestProvider* provider = nullptr, std::size_t lineLimit = SIZE_MAX) {
    TMainForm::Setup setup = TestSetup(lineLimit, provider);
    // Null makes the window use its own Qt front end, with the real work display and message
    // boxes.
    setup.frontEnd = nullptr;
    // Looks up form_ at each call. form_ is empty until the window's constructor has returned, so
    // the constructor must not ask this clock for the time.
    setup.clock = [this] {
      return std::chrono::steady_clock::time_point{} + kPerLine * form_->Document().Report().linesWritten +
             timeInTurns_;
    };
    MakeForm(std::move(setup));
    // A child widget counts as visible only inside a window that is shown, and the tests ask the
    // display exactly that.
    ShowForm();
  }

  // `count` files of `size` bytes, each with its own content, in `folder`.
  std::string Folder(const std::string& folder, int count, std::size_t size) {
    for (int i = 0; i < count; ++i) {
      // The number at the front makes each content different. The size must leave room for it:
      // "1999:" takes five bytes.
      std::string bytes = std::to_string(i) + ":";
      bytes.resize(size, static_cast<char>('a' + i % 26));
      File(folder + "/f" + std::to_string(i), bytes);
    }
    return PathOf(folder);
  }

  // Holds the default locale from before SetUp() changes it, since members are made first.
  QLocale localeBefore_;
  std::chrono::milliseconds timeInTurns_{0};  // what turns of the event loop took

  // Runs `onTurn` at every turn of the event loop the work lets run.
  struct TurnWatcher {
    // A timer of 0 ms fires whenever the event loop runs. The tests thereby get control in the
    // middle of a call to DropFiles(), which returns only when the work is over.
    explicit TurnWatcher(std::function<void()> onTurn) {
      QObject::connect(&timer, &QTimer::timeout, std::move(onTurn));
      timer.start(0);
    }
    QTimer timer;
  };

  // Every line is a whole digest line of a file that is there, and the
  // path index finds each line at its place.
  void ExpectConsistentList() {
    for (int i = 0; i < Doc().Count(); ++i) {
      SCOPED_TRACE(i);
      const std::string line = LineAt(i);
      const std::string path(provendex::LinePath(line));
      // Fatal, as the pieces cut out below need the 55 characters that come before a path.
      ASSERT_GT(line.size(), 55u);
      EXPECT_EQ(line.substr(0, 32), DigestOf(path));
      // 23 characters: the marker between its blanks, a stamp of 17, and the second separator. A
      // ":" here also means that no line was marked as changed.
      EXPECT_EQ(line.substr(32, 23), " : 12/15/26 01:52:44 : ");
      // Cancelled work or lines rewritten in place must not leave the index pointing to another
      // row.
      EXPECT_EQ(Doc().FindEntry(path), i);
    }
  }
};

TEST_F(WorkDisplayTest, ShowsOnlyDuringLongWorkAndGoesAwayAtItsEnd) {
  struct Case {
    const char* name;
    int files;
    bool plainProvider;      // no look-ahead: the total is not known
    // The limit of 60 lies above the 50 files after which the display appears, so the error
    // strikes while the display is up.
    std::size_t lineLimit;   // an error ends the work early
    const char* firstShown;  // the figures when the display is first seen; nullptr: never seen
    int barMaximum;          // 0: busy
    int linesAfter;
  };
  // 10,000 bytes a file, 10 ms a file: shown from the 50th file on, 1 MB/s.
  const Case cases[] = {
      {"20 files take 200 ms", 20, false, SIZE_MAX, nullptr, 0, 20},
      {"1500 files, total known", 1500, false, SIZE_MAX, "50 of 1,500 files, 0.5 MB, 1.0 MB/s", 1500, 1500},
      {"200 files, total not known", 200, true, SIZE_MAX, "50 files, 0.5 MB, 1.0 MB/s", 0, 200},
      {"an error ends the work", 200, false, 60, "50 of 200 files, 0.5 MB, 1.0 MB/s", 200, 60},
  };
  // Made outside the loop, so that it outlives the window that is given it.
  provendex::FileDigestProvider plain;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeQtForm(c.plainProvider ? &plain : nullptr, c.lineLimit);
    // A folder for each case, as they share the temporary folder and one case's files would add to
    // the next one's count.
    const std::string folder = Folder(std::string("case") + std::to_string(&c - cases), c.files, 10000);
    provendex::WorkProgressBar* display = form_->WorkDisplay;
    QString firstShown;
    int barMaximum = -1, barValue = -1;
    bool statusTextKept = true;
    TurnWatcher watcher([&] {
      // Only the first turn that finds the display visible is recorded. Later turns would replace
      // its figures with higher ones.
      if (!display->isVisible() || !firstShown.isEmpty()) return;
      firstShown = display->Figures->text();
      barMaximum = display->Bar->maximum();
      barValue = display->Bar->value();
      // Beside the display, the status line still shows the document's text.
      statusTextKept = form_->StatusText->isVisible() &&
                       form_->StatusText->width() > form_->StatusBar->width() / 4 &&
                       form_->StatusText->text().toStdString() == Doc().StatusText();
      EXPECT_TRUE(display->CancelButton->isVisible());
      EXPECT_TRUE(display->CancelButton->isEnabled());
    });

    form_->DropFile->DropFiles({folder});

    // If the display was never seen both texts are empty, so this also checks the case where it
    // must stay away.
    EXPECT_EQ(firstShown, c.firstShown ? QString(c.firstShown) : QString());
    if (c.firstShown) {
      EXPECT_EQ(barMaximum, c.barMaximum);
      // With a maximum of 0 Qt's bar only shows that something is going on, and its value says
      // nothing.
      if (c.barMaximum) {
        EXPECT_EQ(barValue, 50);
      }
      EXPECT_TRUE(statusTextKept);
    }
    // isHidden() asks about the display itself; isVisible() would also be false if only its window
    // were hidden.
    EXPECT_TRUE(display->isHidden());
    EXPECT_EQ(Doc().Count(), c.linesAfter);
    EXPECT_EQ(errors_.size(), c.lineLimit == SIZE_MAX ? 0u : 1u);
    EXPECT_FALSE(form_->Busy());
  }
}

TEST_F(WorkDisplayTest, CancelInTheMiddleOfAFolderLeavesAConsistentList) {
  constexpr int kFiles = 2000;
  MakeQtForm();
  const std::string folder = Folder("many", kFiles, 100);
  provendex::WorkProgressBar* display = form_->WorkDisplay;
  // Zero stands for "not clicked yet". It cannot be a real count here, because the display appears
  // only after files are done.
  std::uint64_t filesWhenClicked = 0;
  TurnWatcher watcher([&] {
    if (!display->isVisible() || filesWhenClicked != 0) return;
    filesWhenClicked = Doc().Progress().filesDone;
    // A click as the window system queues it: taken at a later turn.
    const QPointF inside = QRectF(display->CancelButton->rect()).center();
    const QPointF global = display->CancelButton->mapToGlobal(inside);
    // A button reacts to a press followed by a release, so both are queued. Events given to
    // postEvent() must be on the heap, as Qt deletes them after delivery.
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
      QCoreApplication::postEvent(display->CancelButton,
                                  new QMouseEvent(type, inside, global, Qt::LeftButton,
                                                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                                  Qt::NoModifier));
  });

  form_->DropFile->DropFiles({folder});

  // The display comes up after half a second of the window's time, which is 50 files at 10 ms
  // each.
  ASSERT_GE(filesWhenClicked, 50u);
  // Greater, because the click waits in the queue while the work goes on, and no more than a few
  // files may pass before it is taken.
  EXPECT_GT(Doc().Count(), static_cast<int>(filesWhenClicked));
  EXPECT_LE(Doc().Count(), static_cast<int>(filesWhenClicked) + 3);  // within a turn or two
  ExpectConsistentList();
  EXPECT_EQ(form_->StatusText->text(), "Cancelled");
  EXPECT_TRUE(display->isHidden());
  EXPECT_FALSE(form_->Busy());

  // What was digested ahead and not taken is gone: the folder dropped again
  // gives every file, the lines written before rewritten in place.
  watcher.timer.stop();
  form_->DropFile->DropFiles({folder});
  // Exactly the number of files: lines written before the cancellation are found again and not
  // added twice.
  EXPECT_EQ(Doc().Count(), kFiles);
  ExpectConsistentList();
  EXPECT_EQ(form_->StatusText->text(), "Finished");
}

TEST_F(WorkDisplayTest, FoldersThatCannotBeListedAreNamedInOneBoxAtTheEndOfTheDrop) {
  MakeQtForm();
  File("one/a.txt", "abc");
  File("two/b.txt", "xyz");
  // Folders whose paths grow too long to be listed, in both dropped folders.
  const provendex::testing::DeepFolderChain first(PathOf("one"), std::string(200, 'd'), PATH_MAX / 200 + 2);
  // With the Linux PATH_MAX of 4096 this is 4096 / 200 + 2 = 22 levels. At 201 characters each,
  // with the slash, they come to 4422, more than a path may have.
  const provendex::testing::DeepFolderChain second(PathOf("two"), std::string(200, 'e'), PATH_MAX / 200 + 2);
  struct Shown {
    QString caption, text;
  };
  std::vector<Shown> boxes;
  // A message box runs an event loop of its own, in which this timer keeps firing. It notes the
  // box and closes it; without that, DropFiles() would never return.
  TurnWatcher watcher([&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      boxes.push_back({box->windowTitle(), box->text()});
      box->done(QMessageBox::Ok);
    }
  });

  form_->DropFile->DropFiles({PathOf("one"), PathOf("two")});

  // The files above the unreachable folders are still digested, one from each dropped folder.
  EXPECT_EQ(Doc().Count(), 2);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, Q(Doc().ApplicationTitle()));
  // Asked from the system, because its wording depends on the library and the language.
  const QString reason = QString::fromLocal8Bit(std::strerror(ENAMETOOLONG));
  EXPECT_EQ(boxes[0].text, "2 folders could not be listed; no file below them is in the list:\n" +
                               Q(first.FirstTooLong()) + ": " + reason + "\n" + Q(second.FirstTooLong()) + ": " +
                               reason);
  EXPECT_FALSE(form_->Busy());
}

TEST_F(WorkDisplayTest, EvenSlowTurnsOfTheEventLoopComeAtLeastEveryHundredMilliseconds) {
  MakeQtForm();
  const std::string folder = Folder("slow", 300, 10);
  std::vector<std::uint64_t> turnsAt;  // files done at each turn
  TurnWatcher watcher([&] {
    turnsAt.push_back(Doc().Progress().filesDone);
    // Adds a second to the window's clock at each turn. If the time spent in turns were counted
    // into the pause between them, the turns would move far apart and the limit below would be
    // passed.
    timeInTurns_ += std::chrono::seconds(1);  // a list so long that a turn takes a second
  });

  form_->DropFile->DropFiles({folder});

  // 300 files at 10 ms make 3 seconds of work, and a turn every 100 ms gives 30. The check also
  // keeps the loop below from passing on an empty list.
  ASSERT_GE(turnsAt.size(), 30u);
  for (std::size_t i = 1; i < turnsAt.size(); ++i) {
    EXPECT_LE(turnsAt[i] - turnsAt[i - 1], 10u) << "turn " << i;  // 100 ms of work at 10 ms a file
  }
}

TEST_F(MainFormTest, DigestsComputedAheadGiveTheLinesOfOneByOneProcessing) {
  ASSERT_NE(dynamic_cast<provendex::ParallelDigestProvider*>(&Doc().Provider()), nullptr)
      << "the window digests ahead by default";
  File("tree/empty", "");
  File("tree/large", std::string(3 << 20, 'L'));
  File("tree/sub/medium", std::string(100000, 'm'));
  File("tree/sub/deeper/empty too", "");
  for (int i = 0; i < 300; ++i) File("tree/small/s" + std::to_string(i), std::string(i, 'x'));
  // Opening a pipe to read waits for a writer, and none ever comes here, so the pipe has to be
  // recognised before it is opened in the usual way.
  ASSERT_EQ(::mkfifo(PathOf("tree/sub/pipe").c_str(), 0644), 0);  // the error text, never a hang
  // 300 small files, the two empty ones, the large one, the medium one and the pipe.
  const int kFiles = 305;

  // Runs the same drop and the same Recalculate in a new window with the given provider, and
  // returns the lines and the selection after each step.
  const auto linesThrough = [&](provendex::DigestProvider* provider) {
    MakeForm(SIZE_MAX, provider);
    form_->DropFile->DropFiles({PathOf("tree")});
    std::pair<std::vector<std::string>, std::vector<int>> first{Lines(), DocumentSelection()};
    File("tree/sub/medium", "changed");  // and Recalculate re-digests the whole list
    form_->ListRecalculateMI->trigger();
    // Put back so the second provider starts from the same tree as the first.
    File("tree/sub/medium", std::string(100000, 'm'));
    std::pair<std::vector<std::string>, std::vector<int>> second{Lines(), DocumentSelection()};
    return std::make_pair(first, second);
  };
  const auto ahead = linesThrough(nullptr);
  // Has to be looked at now, since the next call of linesThrough() replaces the window and its
  // provider.
  const auto* parallel = dynamic_cast<provendex::ParallelDigestProvider*>(&Doc().Provider());
  ASSERT_NE(parallel, nullptr);
  // The count goes on over both pieces of work: 305 files for the drop and 305 for Recalculate.
  EXPECT_EQ(parallel->Progress().filesDone, 2u * kFiles);
  // The large file alone is 3 MiB and is read twice, 6,291,456 bytes; the other files bring the
  // sum above that.
  EXPECT_GT(parallel->Progress().bytesRead, 2u * (3u << 20));  // read by its workers

  provendex::FileDigestProvider plain;
  const auto oneByOne = linesThrough(&plain);

  // Two empty lists would be equal as well, so the size is checked before the comparison.
  ASSERT_EQ(ahead.first.first.size(), static_cast<std::size_t>(kFiles));
  // Whole lines can be compared because both windows have the same fixed clock. The order matters
  // too: digests finished early by a worker must still be taken in the order of the files.
  EXPECT_EQ(ahead.first, oneByOne.first);
  EXPECT_EQ(ahead.second, oneByOne.second);
  // Only the medium file changed between the two steps, so only its line may have the marker at
  // index 33.
  EXPECT_EQ(std::count_if(ahead.second.first.begin(), ahead.second.first.end(),
                          [](const std::string& line) { return line[33] == '*'; }),
            1);
  // The one failed line is that of the pipe.
  EXPECT_EQ(std::count_if(ahead.first.first.begin(), ahead.first.first.end(),
                          [](const std::string& line) { return line.compare(0, 32, kErrorText) == 0; }),
            1);
}

// --- Help, About, Exit -----------------------------------------------------------------

TEST_F(MainFormTest, HelpIsShownModallyAndExitClosesTheWindow) {
  THelpForm help(form_.get());
  form_->SetHelpForm(&help);
  ShowForm();
  QWidget* shown = nullptr;
  // Queued before the action is triggered, because a modal window keeps trigger() from returning
  // until it is closed. The timer fires inside that window's loop.
  QTimer::singleShot(0, [&] {
    shown = QApplication::activeModalWidget();
    if (shown) shown->close();
  });
  form_->HelpHelpMI->trigger();
  EXPECT_EQ(shown, &help);

  form_->FileExitMI->trigger();
  // The window only closes. main() turns off quitting with the last window, so the remaining tests
  // still have their application.
  EXPECT_FALSE(form_->isVisible());
}

// --- The drop target ---------------------------------------------------------------------

TEST(DropTargetTest, SplitsNamesAfterTheFirstDotOfTheFileName) {
  struct Case {
    const char* name;
    const char* fileName;
    const char* extension;
  };
  // The file name is what follows the last slash, and its extension begins at the first dot, not
  // the last: "archive.tar.gz" gives "tar.gz". Dots in folder names do not count, the case of
  // letters is kept, a leading dot counts like any other, and a name without a slash gives two
  // empty parts.
  const Case cases[] = {
      {"/home/u/list.md5", "list.md5", "md5"},
      {"/home/u/LIST.MD5", "LIST.MD5", "MD5"},
      {"/x/archive.tar.gz", "archive.tar.gz", "tar.gz"},
      {"/x/report.final.md5", "report.final.md5", "final.md5"},
      {"/docs/Old.Stuff", "Old.Stuff", "Stuff"},
      {"/a.b/readme", "readme", ""},
      {"/a.b/name.", "name.", ""},
      {"/x/.hidden", ".hidden", "hidden"},
      {"/x/with blank.txt", "with blank.txt", "txt"},
      {"/x/", "", ""},
      {"no-separator.md5", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const provendex::DroppedNameParts parts = provendex::SplitDroppedName(c.name);
    EXPECT_EQ(parts.fileName, c.fileName);
    EXPECT_EQ(parts.extension, c.extension);
  }
}

// A widget that counts what reaches its own handlers.
class CountingWidget : public QWidget {
 public:
  int dragEnters = 0;
  int resizes = 0;

 protected:
  // Counts the drags that the drop target leaves to the widget. Ignoring them keeps the widget
  // from accepting any itself.
  void dragEnterEvent(QDragEnterEvent* event) override {
    ++dragEnters;
    event->ignore();
  }
  void resizeEvent(QResizeEvent*) override { ++resizes; }
};

// Writes the events down as text in the order they come. The handlers hold a pointer to this
// object, so it must stay where it is while they can still be called.
struct DropRecorder {
  std::vector<std::string> events;
  void Attach(TQelDropFile& drop) {
    drop.OnBeginFileDrop = [this](TQelDropFile& sender) {
      // The count is asked during the event, which shows that it is already right when the drop
      // begins.
      events.push_back("begin " + std::to_string(sender.FileCount()));
    };
    drop.OnDropFile = [this](TQelDropFile&, const std::string& path, const std::string& name,
                             const std::string& extension) {
      events.push_back("drop " + path + "|" + name + "|" + extension);
    };
    drop.OnEndFileDrop = [this](TQelDropFile& sender) {
      events.push_back("end " + std::to_string(sender.FileCount()));
    };
  }
};

// Sends the drop whether or not the drag was accepted, which a window system would not do. A
// target that is switched off therefore has to ignore the drop itself.
void SendDrop(QWidget* target, const QStringList& localFiles) {
  QMimeData data;
  QList<QUrl> urls;
  for (const QString& file : localFiles) urls.push_back(QUrl::fromLocalFile(file));
  data.setUrls(urls);
  // As the window system delivers a drop: it enters the target first.
  QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  QDropEvent drop(QPointF(1, 1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
}

TEST(DropTargetTest, ReportsBeginEachNameAndEndInOrder) {
  CountingWidget owner;
  auto* drop = new TQelDropFile(&owner);
  DropRecorder recorder;
  recorder.Attach(*drop);
  // The name is far longer than common file systems allow, and none of the three files exists: the
  // target passes on names without looking at the disk or cutting them short.
  const std::string longName = "/tmp/" + std::string(300, 'n') + ".txt";

  SendDrop(&owner, {"/a/one.txt", "/b.c/two", Q(longName)});

  EXPECT_EQ(recorder.events, (std::vector<std::string>{"begin 3", "drop /a/one.txt|one.txt|txt",
                                                       "drop /b.c/two|two|",
                                                       "drop " + longName + "|" + longName.substr(5) + "|txt",
                                                       "end 3"}));
  // The count stays readable after the drop has ended, until the next drop replaces it.
  EXPECT_EQ(drop->FileCount(), 3);

  drop->OnBeginFileDrop = nullptr;  // unassigned events are not raised
  drop->OnEndFileDrop = nullptr;
  recorder.events.clear();
  // An empty drop while no begin or end handler is set: it must pass quietly and bring the count
  // back to 0.
  drop->DropFiles({});
  EXPECT_TRUE(recorder.events.empty());
  EXPECT_EQ(drop->FileCount(), 0);
}

TEST(DropTargetTest, TargetKeepsItsOwnBehaviourAndDropsFollowTheSettings) {
  CountingWidget owner;
  CountingWidget other;
  auto* drop = new TQelDropFile(&owner);
  DropRecorder recorder;
  recorder.Attach(*drop);
  EXPECT_TRUE(drop->EnableDrop());
  EXPECT_TRUE(owner.acceptDrops());

  // Drag data without files is the target's own business.
  QMimeData text;
  text.setText("not a file");
  QDragEnterEvent textEnter(QPoint(1, 1), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&owner, &textEnter);
  EXPECT_EQ(owner.dragEnters, 1);
  owner.resize(50, 40);
  // Qt puts off the resize event of a widget that is not shown, so one is sent by hand. At least
  // one must reach the widget's own handler.
  QResizeEvent resize(QSize(50, 40), QSize(10, 10));
  QApplication::sendEvent(&owner, &resize);
  EXPECT_GE(owner.resizes, 1);

  // Switching off also withdraws the widget's acceptDrops, so a person sees at once that the drop
  // is refused.
  drop->SetEnabled(false);
  EXPECT_FALSE(owner.acceptDrops());
  SendDrop(&owner, {"/x/a"});
  drop->SetEnabled(true);
  SendDrop(&owner, {"/x/b"});

  // Moving to another target must release the old one: "/x/c" on the owner is lost and "/x/d" on
  // the new target arrives.
  drop->SetDropTarget(&other);
  EXPECT_EQ(drop->DropTarget(), &other);
  EXPECT_FALSE(owner.acceptDrops());
  SendDrop(&owner, {"/x/c"});
  SendDrop(&other, {"/x/d"});
  // Without a target of its own the owner is used again, so "/x/e" arrives there and "/x/f" no
  // longer does, although DropTarget() gives null.
  drop->SetDropTarget(nullptr);
  EXPECT_EQ(drop->DropTarget(), nullptr);
  SendDrop(&owner, {"/x/e"});
  SendDrop(&other, {"/x/f"});

  std::vector<std::string> dropped;
  // Keeps the path of each drop event only: characters 5 to 8 of "drop /x/b|b|" are "/x/b".
  for (const std::string& event : recorder.events)
    if (event.rfind("drop ", 0) == 0) dropped.push_back(event.substr(5, 4));
  EXPECT_EQ(dropped, (std::vector<std::string>{"/x/b", "/x/d", "/x/e"}));

  // An owner that is not a widget cannot receive drops, so the target has to begin switched off.
  QObject notAWidget;
  TQelDropFile orphan(&notAWidget);
  EXPECT_FALSE(orphan.EnableDrop());
}

// --- The program, run whole ----------------------------------------------------------

class ProgramTest : public ::testing::Test {
 protected:
  std::string PathOf(const std::string& name) const { return dir_.path().toStdString() + "/" + name; }
  std::string File(const std::string& name, const std::string& bytes) {
    const std::string path = PathOf(name);
    fs::create_directories(fs::path(path).parent_path());
    WriteBytes(path, bytes);
    return path;
  }
  // Runs the built program without a display and inside the temporary folder. The assertion
  // returns only from this helper, and the tests find a failed start through their own wait.
  void Start(QProcess& process, const QStringList& arguments) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(dir_.path());
    process.start(QStringLiteral(PROVENDEX_EXECUTABLE), arguments);
    ASSERT_TRUE(process.waitForStarted());
  }

  QTemporaryDir dir_;
};

TEST_F(ProgramTest, BatchRecalcRewritesTheListAndEnds) {
  const std::string a = File("data/a.txt", "abc");
  const std::string b = File("data/sub/b.txt", "recorded");
  // The digest of the old content, taken before the file is rewritten, so the list holds an
  // outdated entry for b.
  const std::string recorded = DigestOf(b);
  File("data/sub/b.txt", "changed since");
  // Mixes what a list may contain: an absolute and a relative path, a marker and none, CR LF and a
  // lone LF, and a comment. The program has to write all of it in one form.
  const std::string list = File("data/list.md5", DigestOf(a) + " * 01/01/20 00:00:00 : " + a + "\r\n" +
                                                    recorded + " : 01/01/20 00:00:00 : sub/b.txt\n" +
                                                    "# kept\n");
  QProcess process;
  Start(process, {"recalc", Q(list)});
  // In this mode the program must end by itself; the time limit only keeps a hanging one from
  // blocking the tests.
  ASSERT_TRUE(process.waitForFinished(30000));
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process.exitCode(), 0);

  const std::string written = ReadBytes(list);
  // Counts every line feed, while the loop below counts only pairs of CR and LF. Three of both
  // means that each line ends in CR LF, the two that came with a lone LF included.
  ASSERT_EQ(std::count(written.begin(), written.end(), '\n'), 3) << written;
  std::vector<std::string> lines;
  std::string::size_type start = 0;
  for (std::string::size_type end; (end = written.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(written.substr(start, end - start));
  ASSERT_EQ(lines.size(), 3u) << written;
  EXPECT_EQ(lines[0].substr(0, 35), DigestOf(a) + " : ");  // marker cleared
  EXPECT_EQ(lines[0].substr(55), "a.txt");                  // relative to the list
  // The new digest is written without a marker although the file had changed, unlike Recalculate
  // in the window, which marks such a line with "*".
  EXPECT_EQ(lines[1].substr(0, 35), DigestOf(PathOf("data/sub/b.txt")) + " : ");
  EXPECT_EQ(lines[1].substr(55), "sub/b.txt");
  EXPECT_EQ(lines[2], "# kept");
}

TEST_F(ProgramTest, RecalcSoLeavesTheWindowOpenUntilItIsClosed) {
  const std::string a = File("a.txt", "abc");
  // Both the marker and the old stamp would change if the list were written again, so equal bytes
  // at the end prove that it was not.
  const std::string original = DigestOf(a) + " * 01/01/20 00:00:00 : a.txt\r\n";
  const std::string list = File("list.md5", original);
  QProcess process;
  // The command is given in capitals here and in small letters in the test above; both are
  // understood.
  Start(process, {"RECALC_SO", Q(list)});
  // The splash stays 1.5 s; the list is read right after.
  EXPECT_FALSE(process.waitForFinished(3500)) << "the window should stay open";
  ASSERT_EQ(process.state(), QProcess::Running);
  ::kill(static_cast<pid_t>(process.processId()), SIGTERM);  // as a session ending does
  ASSERT_TRUE(process.waitForFinished(10000));
  // A process killed by an unhandled SIGTERM would be reported as crashed, so the program has to
  // take the signal and close down in the ordinary way.
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process.exitCode(), 0);
  EXPECT_EQ(ReadBytes(list), original);  // nothing is written in this mode
}

TEST_F(ProgramTest, VersionNeedsNoDisplay) {
  QProcess process;
  // Does not use Start(), which would choose the offscreen platform. With no display named at all,
  // the program has to answer before it needs a window system.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.remove("DISPLAY");
  environment.remove("WAYLAND_DISPLAY");
  environment.remove("QT_QPA_PLATFORM");
  process.setProcessEnvironment(environment);
  process.start(QStringLiteral(PROVENDEX_EXECUTABLE), {"--version"});
  ASSERT_TRUE(process.waitForFinished(10000));
  EXPECT_EQ(process.exitCode(), 0);
  // The version is a string literal, joined at compile time with the texts around it, so the whole
  // output is compared, line end included.
  EXPECT_EQ(process.readAllStandardOutput().toStdString(), "provendex " PROVENDEX_VERSION "\n");
}

}  // namespace

// GoogleTest comes first and takes its own options out of the arguments, so Qt sees only the rest.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Must be set before the application object is made, since Qt chooses its platform there. A
  // platform given in the environment is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Tests open and close many windows; the closing of the last one must not ask the shared
  // application to quit.
  QApplication::setQuitOnLastWindowClosed(false);
  return RUN_ALL_TESTS();
}
