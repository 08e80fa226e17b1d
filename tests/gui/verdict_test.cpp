// The verdict of a check in the window: the sentence in the status line, the
// View menu's filter of problem lines and its moves between them, and Add
// Check Record. Offscreen, over a scripted front end and real files.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QListView>
#include <QMenuBar>
#include <QTemporaryDir>

#include <algorithm>
#include <filesystem>
#include <fstream>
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
  EXPECT_EQ(form_->ListMenu->actions().last(), form_->ListAddCheckRecordMI);
  EXPECT_EQ(form_->ListAddCheckRecordMI->text(), "Add Check &Record");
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
  Doc().DeselectAll();
  Doc().SetSelected(LineOf("same"), true);
  form_->PopupRecalculateMIClick();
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

  // Remove acts on the document's selected lines, shown or not.
  form_->PopupRemoveMIClick();
  EXPECT_EQ(Doc().Count(), 1);
  EXPECT_EQ(Doc().Line(0), Doc().Line(LineOf("changed")));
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
