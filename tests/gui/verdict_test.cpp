// The verdict of a check in the window: the sentence in the status line, the
// View menu's filter of problem lines and its moves between them, and Add
// Check Record. Offscreen, over a scripted front end and real files.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "digest_list_model.h"
#include "fixed_moment.h"
#include "main_form.h"
#include "problem_filter_model.h"
#include "provendex/digest_document.h"
#include "qel_drop_file.h"
#include "scripted_front_end.h"

namespace {

namespace fs = std::filesystem;
using provendex::DigestDocument;
using provendex::TMainForm;

void WriteFile(const fs::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

class VerdictTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    root_ = fs::path(dir_.path().toStdString());
    folder_ = root_ / "data";
    fs::create_directory(folder_);
    TMainForm::Setup setup;
    setup.frontEnd = &front_;
    setup.documentOptions.clock = [] { return provendex::testing::FixedMoment(); };
    setup.documentOptions.timestampFormat = provendex::TimestampFormat{};
    setup.errorBox = [this](const std::string& text, const std::string&) { errors_.push_back(text); };
    setup.ctrlKeyDown = [] { return false; };
    form_ = std::make_unique<TMainForm>(std::move(setup));
    tester_ = std::make_unique<QAbstractItemModelTester>(
        &form_->ShownLines(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  }
  void TearDown() override {
    tester_.reset();
    form_.reset();
    EXPECT_TRUE(errors_.empty());
  }

  // A fresh window and folder, for the next case of a table.
  void Restart() {
    tester_.reset();
    form_.reset();
    fs::remove_all(root_);
    fs::create_directories(folder_);
    front_ = provendex::testing::ScriptedFrontEnd();
    SetUp();
  }

  DigestDocument& Doc() { return form_->Document(); }
  std::string Status() { return form_->StatusText->text().toStdString(); }
  std::string Verdict() {
    EXPECT_EQ(form_->VerdictText->isVisibleTo(form_.get()), !form_->VerdictText->text().isEmpty());
    return form_->VerdictText->text().toStdString();
  }
  std::string PathOf(const std::string& name) { return (folder_ / name).string(); }
  int LineOf(const std::string& name) { return Doc().FindEntry(PathOf(name)); }

  void Drop(const std::vector<std::string>& paths) {
    form_->DropFileBeginFileDrop(*form_->DropFile);
    for (const std::string& path : paths) form_->DropFileDropFile(*form_->DropFile, path, "", "");
    form_->DropFileEndFileDrop(*form_->DropFile);
  }

  // same, changed, gone listed; then "changed" is rewritten, "gone" deleted
  // and "fresh" appears beside them.
  void ListThreeFilesThenDisturbThem() {
    for (const char* name : {"same", "changed", "gone"}) WriteFile(folder_ / name, name);
    Drop({folder_.string()});
    ASSERT_EQ(Doc().Count(), 3);
    WriteFile(folder_ / "changed", "other bytes");
    fs::remove(folder_ / "gone");
    WriteFile(folder_ / "fresh", "fresh");
  }

  // One drop re-checks the three listed files and finds one new: the folder
  // again, and the file that is gone from it.
  void CheckByDroppingTheFolderAgain() {
    ListThreeFilesThenDisturbThem();
    Drop({folder_.string(), PathOf("gone")});
    ASSERT_EQ(Doc().Count(), 4);
  }

  // The lines of the files named, in list order (the walk's order is the
  // file system's).
  std::vector<int> LinesOf(const std::vector<std::string>& names) {
    std::vector<int> lines;
    for (const std::string& name : names) lines.push_back(LineOf(name));
    std::sort(lines.begin(), lines.end());
    return lines;
  }

  std::vector<int> ShownLines() {
    std::vector<int> lines;
    for (int row = 0; row < form_->ShownLines().rowCount(); ++row)
      lines.push_back(form_->ShownLines().SourceRow(row));
    return lines;
  }

  QTemporaryDir dir_;
  fs::path root_;
  fs::path folder_;
  provendex::testing::ScriptedFrontEnd front_;
  std::vector<std::string> errors_;
  std::unique_ptr<TMainForm> form_;
  std::unique_ptr<QAbstractItemModelTester> tester_;
};

TEST_F(VerdictTest, ViewMenuStandsBetweenListAndHelpWithItsShortcuts) {
  std::vector<QString> menus;
  for (QAction* action : form_->menuBar()->actions()) menus.push_back(action->text());
  EXPECT_EQ(menus, (std::vector<QString>{"&File", "&List", "&View", "&Help"}));
  EXPECT_TRUE(form_->ViewShowOnlyProblemsMI->isCheckable());
  EXPECT_TRUE(form_->ViewShowOnlyProblemsMI->shortcut().isEmpty());
  EXPECT_EQ(form_->ViewNextProblemMI->shortcut(), QKeySequence(Qt::Key_F8));
  EXPECT_EQ(form_->ViewPreviousProblemMI->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F8));
  // Items added later go after it, at the end of the menu.
  const QList<QAction*> listItems = form_->ListMenu->actions();
  EXPECT_EQ(listItems.at(listItems.indexOf(form_->ListCopyToClipboardMI) + 2), form_->ListAddCheckRecordMI);
  EXPECT_EQ(listItems.last(), form_->ListScheduleChecksMI);
  EXPECT_EQ(form_->ListAddCheckRecordMI->text(), "Add C&heck Record");
}

// An access key that two items of a menu share only moves between them: the
// items added to the window's menus each have one of their own.
TEST_F(VerdictTest, TheItemsAddedToTheMenusHaveAccessKeysOfTheirOwn) {
  const auto accessKey = [](const QAction* action) {
    const QString text = action->text();
    const qsizetype at = text.indexOf(QLatin1Char('&'));
    return at >= 0 && at + 1 < text.size() ? text.at(at + 1).toLower() : QChar();
  };
  for (const QAction* added : {form_->ListAddCheckRecordMI, form_->ListScheduleChecksMI, form_->ViewShowOnlyProblemsMI,
                               form_->ViewNextProblemMI, form_->ViewPreviousProblemMI, form_->ViewCheckHistoryMI}) {
    SCOPED_TRACE(added->text().toStdString());
    ASSERT_FALSE(accessKey(added).isNull());
    const QMenu* menu = added == form_->ListAddCheckRecordMI || added == form_->ListScheduleChecksMI ? form_->ListMenu
                                                                                                 : form_->ViewMenu;
    for (const QAction* other : menu->actions())
      if (other != added && !other->isSeparator()) EXPECT_NE(accessKey(other), accessKey(added)) << other->text().toStdString();
  }
}

TEST_F(VerdictTest, StatusLineGivesTheVerdictOfWorkThatRecheckedAndOnlyThen) {
  for (const char* name : {"a", "b"}) WriteFile(folder_ / name, name);
  Drop({folder_.string()});
  EXPECT_EQ(Status(), "Finished");
  EXPECT_EQ(Verdict(), "") << "files digested for the first time are no check";

  WriteFile(folder_ / "b", "changed");
  fs::remove(folder_ / "a");
  WriteFile(folder_ / "c", "new");
  Drop({folder_.string(), PathOf("a")});
  EXPECT_EQ(Status(), "Finished");
  EXPECT_EQ(Verdict(), "2 files checked: 1 changed, 1 missing, 1 new");

  form_->ListRecalculateMIClick();
  EXPECT_EQ(Status(), "Recalculate finished");
  EXPECT_EQ(Verdict(), "3 files checked: 1 missing");

  // Opening a list re-checks it: the verdict stands beside the new current file.
  const std::string list = (root_ / "list.md5").string();
  ASSERT_TRUE(Doc().SaveDigestList(list, "", false));
  front_.answers.push_back(true);
  front_.filesToOpen.push_back(list);
  form_->FileOpenMIClick();
  EXPECT_EQ(Status(), "Current file is now " + list);
  EXPECT_EQ(Verdict(), "3 files checked: 1 missing");

  // The next status text ends the verdict.
  Doc().DeselectAll();
  Doc().SetSelected(LineOf("b"), true);
  form_->PopupClearMarkerMIClick();
  EXPECT_EQ(Status(), "Change markers cleared");
  EXPECT_EQ(Verdict(), "");
}

TEST_F(VerdictTest, FilterShowsChangedMissingAndNewLinesAndFollowsRewrites) {
  CheckByDroppingTheFolderAgain();
  form_->ViewShowOnlyProblemsMI->setChecked(true);
  EXPECT_EQ(ShownLines(), LinesOf({"changed", "gone", "fresh"}));

  // A line that stops being a problem leaves at once; one that becomes one shows.
  Doc().ClearMarker(LineOf("changed"));
  EXPECT_EQ(ShownLines(), LinesOf({"gone", "fresh"}));
  WriteFile(folder_ / "same", "now different");
  // The hidden line is re-checked by the list's own Recalculate, which the
  // filter does not limit (the pop-up one acts on shown lines only).
  form_->ListRecalculateMIClick();
  EXPECT_EQ(ShownLines(), LinesOf({"same", "gone"}))
      << "the last check found nothing new";

  form_->ViewShowOnlyProblemsMI->setChecked(false);
  EXPECT_EQ(form_->ShownLines().rowCount(), Doc().Count());
}

TEST_F(VerdictTest, LinesAddedAndRemovedWhileFilteredKeepTheMappingTrue) {
  CheckByDroppingTheFolderAgain();
  form_->ViewShowOnlyProblemsMI->setChecked(true);
  Doc().AddCommentLine("# a comment is never a problem");
  WriteFile(folder_ / "later", "later");
  Doc().ProcessFile(PathOf("later"), "00000000000000000000000000000000", false);  // changed
  EXPECT_EQ(ShownLines(),
            LinesOf({"changed", "gone", "fresh", "later"}));
  Doc().DeleteLine(LineOf("same"));
  Doc().DeleteLine(LineOf("gone"));
  EXPECT_EQ(ShownLines(), LinesOf({"changed", "fresh", "later"}));
  for (int row = 0; row < form_->ShownLines().rowCount(); ++row) {
    const QModelIndex shown = form_->ShownLines().index(row, 0);
    EXPECT_EQ(shown.data().toString().toStdString(), Doc().Line(form_->ShownLines().SourceRow(row)));
  }
}

TEST_F(VerdictTest, SelectionThroughTheFilterReachesTheDocumentAndHiddenLinesKeepTheirs) {
  CheckByDroppingTheFolderAgain();
  Doc().DeselectAll();
  Doc().SetSelected(LineOf("same"), true);
  form_->Model().SyncSelectionToView();
  form_->ViewShowOnlyProblemsMI->setChecked(true);
  EXPECT_TRUE(Doc().Selected(LineOf("same"))) << "hidden, still selected";

  // The person selects the second shown line, the missing file.
  QItemSelectionModel* selection = form_->Md5List->selectionModel();
  selection->select(form_->ShownLines().index(1, 0), QItemSelectionModel::ClearAndSelect);
  EXPECT_TRUE(Doc().Selected(LineOf("gone")));
  EXPECT_TRUE(Doc().Selected(LineOf("same")));
  EXPECT_EQ(Doc().SelectedCount(), 2);

  // And the document's own selection reaches the view through the filter.
  Doc().SetSelected(LineOf("fresh"), true);
  form_->Model().SyncSelectionToView();
  EXPECT_TRUE(selection->isSelected(form_->ShownLines().index(2, 0)));
  EXPECT_FALSE(selection->isSelected(form_->ShownLines().index(0, 0)));

  // Remove acts on the lines the person sees selected: the hidden one stays.
  form_->PopupRemoveMIClick();
  EXPECT_EQ(Doc().Count(), 2);
  EXPECT_EQ(LineOf("gone"), -1);
  EXPECT_EQ(LineOf("fresh"), -1);
  EXPECT_NE(LineOf("same"), -1);
  EXPECT_NE(LineOf("changed"), -1);
}

// A re-check selects every line it wrote, the filter then hides some of
// them, and a move to the next problem selects among the shown lines only:
// each pop-up command then acts on the selected lines in sight, never on a
// hidden one.
TEST_F(VerdictTest, WithTheFilterOnThePopupCommandsLeaveHiddenLinesAlone) {
  struct Case {
    const char* name;
    bool moveToFirstProblem;  // F8 before the command; else the re-check's selection
    void (TMainForm::*command)();
  };
  const Case cases[] = {
      {"Remove after the re-check", false, &TMainForm::PopupRemoveMIClick},
      {"Remove after F8", true, &TMainForm::PopupRemoveMIClick},
      {"Recalculate after the re-check", false, &TMainForm::PopupRecalculateMIClick},
      {"Force Update after F8", true, &TMainForm::PopupForceUpdateMIClick},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    CheckByDroppingTheFolderAgain();
    const std::string sameLine(Doc().Line(LineOf("same")));
    ASSERT_TRUE(Doc().Selected(LineOf("same"))) << "the re-check selected it";
    // Were "same" re-checked now, its line would say it changed.
    WriteFile(folder_ / "same", "changed since the check");
    form_->ViewShowOnlyProblemsMI->setChecked(true);
    ASSERT_EQ(ShownLines(), LinesOf({"changed", "gone", "fresh"}));
    if (c.moveToFirstProblem) form_->ViewNextProblemMI->trigger();

    (form_.get()->*c.command)();

    ASSERT_NE(LineOf("same"), -1) << "a hidden line was removed";
    EXPECT_EQ(Doc().Line(LineOf("same")), sameLine) << "a hidden line was re-checked or changed";
    if (c.command == &TMainForm::PopupRemoveMIClick) {
      EXPECT_EQ(Doc().Count(), c.moveToFirstProblem ? 3 : 2);
      EXPECT_EQ(LineOf("changed"), -1);
    }
    form_->ViewShowOnlyProblemsMI->setChecked(false);
  }
}

// Save after Remove with the filter on writes the lines that were not
// removed, the hidden ones among them.
TEST_F(VerdictTest, SaveAfterRemovingShownLinesKeepsTheHiddenOnes) {
  CheckByDroppingTheFolderAgain();
  const std::string list = (root_ / "list.md5").string();
  front_.filesToSave.push_back(list);
  form_->ViewShowOnlyProblemsMI->setChecked(true);
  form_->PopupRemoveMIClick();
  form_->FileSaveMIClick();
  std::ifstream saved(list, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("data/same"), std::string::npos) << text;
  EXPECT_NE(text.find("data/gone"), std::string::npos) << text;
  EXPECT_EQ(text.find("data/changed"), std::string::npos) << text;
}

TEST_F(VerdictTest, CopyToClipboardWithTheFilterOnCopiesTheWholeList) {
  CheckByDroppingTheFolderAgain();
  form_->ViewShowOnlyProblemsMI->setChecked(true);
  ASSERT_EQ(form_->ShownLines().rowCount(), 3);
  form_->CopytoclipboardMIClick();
  const std::string copied = QGuiApplication::clipboard()->text().toStdString();
  EXPECT_EQ(copied, Doc().WholeText());
  EXPECT_NE(copied.find(PathOf("same")), std::string::npos);
}

TEST_F(VerdictTest, NextAndPreviousProblemMoveTheCurrentLineWithAndWithoutTheFilter) {
  CheckByDroppingTheFolderAgain();
  for (const bool filtered : {false, true}) {
    SCOPED_TRACE(filtered ? "filtered" : "all lines");
    form_->ViewShowOnlyProblemsMI->setChecked(filtered);
    form_->Md5List->setCurrentIndex(QModelIndex());
    const auto currentLine = [&] {
      return form_->ShownLines().SourceRow(form_->Md5List->currentIndex().row());
    };
    const std::vector<int> problems = LinesOf({"changed", "gone", "fresh"});
    for (const int line : problems) {
      form_->ViewNextProblemMI->trigger();
      EXPECT_EQ(currentLine(), line);
    }
    form_->ViewNextProblemMI->trigger();
    EXPECT_EQ(currentLine(), problems[2]) << "no problem further down";
    form_->ViewPreviousProblemMI->trigger();
    EXPECT_EQ(currentLine(), problems[1]);
    EXPECT_TRUE(Doc().Selected(problems[1]));
    EXPECT_FALSE(Doc().Selected(problems[2]));
  }
}

TEST_F(VerdictTest, AddCheckRecordAppendsTheLastCheckAsACommentThatSavesAndReadsBack) {
  form_->ListAddCheckRecordMIClick();
  ASSERT_EQ(front_.boxes.size(), 1u);
  EXPECT_EQ(front_.boxes[0].kind, "information");
  EXPECT_EQ(Doc().Count(), 0);

  CheckByDroppingTheFolderAgain();
  form_->ListAddCheckRecordMIClick();
  ASSERT_EQ(Doc().Count(), 5);
  const std::string record(Doc().Line(4));
  const std::regex layout(
      R"(# Checked \d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ by Provendex (\d+\.\d+\.\d+): 3 files, 1 changed, 1 missing, 0 unreadable, 1 new)");
  std::smatch parts;
  ASSERT_TRUE(std::regex_match(record, parts, layout)) << record;
  EXPECT_EQ(std::string(PROVENDEX_VERSION).rfind(parts[1].str() + ".", 0), 0u);

  const std::string list = (root_ / "list.md5").string();
  ASSERT_TRUE(Doc().SaveDigestList(list, "", false));
  provendex::testing::ScriptedFrontEnd otherFront;
  DigestDocument reread(otherFront);
  ASSERT_TRUE(reread.OpenDigestFileLessProcessing(list));
  ASSERT_EQ(reread.Count(), 5);
  EXPECT_EQ(reread.Line(4), record);
  EXPECT_TRUE(provendex::IsCommentLine(reread.Line(4)));
}

// The verdict speaks of the lines it counted: once lines are removed it no
// longer stands in the status line, and Add Check Record has no check to
// record.
TEST_F(VerdictTest, RemovingLinesTakesTheVerdictAway) {
  struct Case {
    const char* name;
    std::function<void()> remove;
  };
  const Case cases[] = {
      {"Remove All answered Yes",
       [this] {
         front_.answers.push_back(true);
         form_->RemoveAll1Click();
       }},
      {"Clear the list? answered Yes before a list that cannot be opened",
       [this] {
         front_.filesToOpen.push_back((root_ / "not there.md5").string());
         front_.answers.push_back(true);
         form_->FileOpenMIClick();
         EXPECT_EQ(Doc().Count(), 0);
       }},
      {"Remove of one selected line",
       [this] {
         Doc().DeselectAll();
         Doc().SetSelected(LineOf("same"), true);
         form_->Model().SyncSelectionToView();
         form_->PopupRemoveMIClick();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    CheckByDroppingTheFolderAgain();
    ASSERT_EQ(Verdict(), "3 files checked: 1 changed, 1 missing, 1 new");
    c.remove();
    QCoreApplication::processEvents();
    EXPECT_EQ(Verdict(), "");
    front_.boxes.clear();
    const int count = Doc().Count();
    form_->ListAddCheckRecordMIClick();
    EXPECT_EQ(Doc().Count(), count) << "no check record without a check";
    ASSERT_EQ(front_.boxes.size(), 1u);
    EXPECT_EQ(front_.boxes[0].kind, "information");
  }
}

// An unreadable line of the last check says why in the status text while it
// is the current line; other lines leave the status text as it was.
TEST_F(VerdictTest, TheCurrentUnreadableLineSaysWhyInTheStatusText) {
  WriteFile(folder_ / "a", "abc");
  fs::create_directory(folder_ / "x");
  const std::string list = (root_ / "list.md5").string();
  WriteFile(list, "900150983cd24fb0d6963f7d28e17f72  data/a\n900150983cd24fb0d6963f7d28e17f72  data/x\n");
  front_.filesToOpen.push_back(list);
  form_->FileOpenMIClick();
  QCoreApplication::processEvents();
  const std::string before = Status();
  ASSERT_EQ(Verdict(), "2 files checked: 1 unreadable");

  QItemSelectionModel* selection = form_->Md5List->selectionModel();
  selection->setCurrentIndex(form_->Model().index(LineOf("x")), QItemSelectionModel::ClearAndSelect);
  QCoreApplication::processEvents();
  EXPECT_EQ(Status(), "Unreadable : " + PathOf("x") + ": is a folder");
  EXPECT_EQ(Verdict(), "2 files checked: 1 unreadable");
  selection->setCurrentIndex(form_->Model().index(LineOf("a")), QItemSelectionModel::ClearAndSelect);
  QCoreApplication::processEvents();
  EXPECT_EQ(Status(), before);
  // Seen through the filter of problems too.
  form_->ViewShowOnlyProblemsMIClick(true);
  form_->Md5List->selectionModel()->setCurrentIndex(form_->Md5List->model()->index(0, 0),
                                                    QItemSelectionModel::ClearAndSelect);
  QCoreApplication::processEvents();
  EXPECT_EQ(Status(), "Unreadable : " + PathOf("x") + ": is a folder");
}

// A list none of whose files is found, in a folder that is absent or empty
// (a disk not mounted), is said in one information box; its lines show the
// error text as for any file not found.
TEST_F(VerdictTest, ACollectionThatCannotBeReachedIsSaidInOneBox) {
  for (const bool folderThere : {false, true}) {
    SCOPED_TRACE(folderThere ? "an empty folder" : "no folder");
    Restart();
    fs::create_directories(root_ / "lists");
    if (folderThere) fs::create_directories(root_ / "disk" / "photos");
    const std::string list = (root_ / "lists" / "photos.md5").string();
    WriteFile(list, "900150983cd24fb0d6963f7d28e17f72  ../disk/photos/a\n"
                    "900150983cd24fb0d6963f7d28e17f72  ../disk/photos/b\n");
    front_.filesToOpen.push_back(list);
    form_->FileOpenMIClick();
    ASSERT_EQ(front_.boxes.size(), 1u);
    EXPECT_EQ(front_.boxes[0].kind, "information");
    EXPECT_EQ(front_.boxes[0].text,
              list + ": the collection at " + (root_ / "disk" / "photos").string() +
                  " could not be reached (is the disk mounted?)");
    ASSERT_EQ(Doc().Count(), 2);
    for (int row = 0; row < Doc().Count(); ++row) {
      EXPECT_EQ(provendex::DigestListModel::KindOf(Doc().Line(row)), provendex::DigestListModel::LineKind::Error)
          << Doc().Line(row);
    }
  }
}

TEST_F(VerdictTest, EmptyingTheListForgetsTheLastCheck) {
  CheckByDroppingTheFolderAgain();
  Doc().Clear();
  form_->ListAddCheckRecordMIClick();
  EXPECT_EQ(Doc().Count(), 0);
  EXPECT_EQ(front_.boxes.size(), 1u);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

// A file whose content changed without a modification is damaged: its line
// is marked "*" in a colour of its own, the verdict counts it apart from the
// changed files, and it is a problem for the filter and the moves.
TEST_F(VerdictTest, ADamagedLineIsMarkedApartCountedAndAProblem) {
  WriteFile(folder_ / "edited", "new");
  WriteFile(folder_ / "rotted", "new");
  const std::string abc = "900150983cd24fb0d6963f7d28e17f72 : 12/16/26 10:00:00 : data/";
  const std::string list = (root_ / "list.md5").string();
  WriteFile(list, abc + "edited\r\n" + abc + "rotted\r\n");
  // Local time, as the line's timestamp is read.
  ASSERT_EQ(std::system(("touch -d '2026-12-16 12:00' '" + (folder_ / "edited").string() + "' && touch -d " +
                         "'2026-12-01 08:00' '" + (folder_ / "rotted").string() + "'")
                            .c_str()),
            0);
  front_.filesToOpen.push_back(list);
  form_->FileOpenMIClick();
  EXPECT_EQ(Verdict(), "2 files checked: 1 changed, 1 damaged");

  using Kind = provendex::DigestListModel::LineKind;
  std::vector<Kind> kinds;
  for (int row = 0; row < Doc().Count(); ++row) {
    kinds.push_back(static_cast<Kind>(
        form_->Model().data(form_->Model().index(row), provendex::DigestListModel::LineKindRole).toInt()));
    EXPECT_TRUE(form_->ShownLines().IsProblem(row)) << row;
  }
  EXPECT_EQ(kinds, (std::vector<Kind>{Kind::Changed, Kind::Damaged}));
  EXPECT_NE(form_->Model().data(form_->Model().index(1), Qt::BackgroundRole),
            form_->Model().data(form_->Model().index(0), Qt::BackgroundRole));
}
