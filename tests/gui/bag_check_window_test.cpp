// File > Check Bag...: the item at the end of the File menu, the designed
// items where they were, and a bag checked in its window: its files as
// lines, the verdict beside the status text, and the faults and warnings in
// one information box at the end.
#include <gtest/gtest.h>

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QSignalSpy>

#include "bag_check_command.h"
#include "bag_check_window.h"
#include "eliding_label.h"
#include "main_form_fixture.h"
#include "provendex/bag_making.h"

namespace {

using namespace provendex::testing;
using provendex::BagCheckCommand;
using provendex::BagCheckWindow;

QStringList Texts(const QListWidget& list) {
  QStringList texts;
  for (int i = 0; i < list.count(); ++i) texts << list.item(i)->text();
  return texts;
}

TEST_F(MainFormTest, CheckBagComesLastInTheFileMenuAndShowsTheBag) {
  const QList<QAction*> before = form_->FileMenu->actions();
  BagCheckCommand command(*form_);
  const QList<QAction*> after = form_->FileMenu->actions();
  ASSERT_EQ(after.size(), before.size() + 1);
  EXPECT_EQ(after.mid(0, before.size()), before);
  EXPECT_EQ(after.last()->text(), QStringLiteral("Check &Bag..."));

  File("bag/a.txt", "alpha");
  File("bag/b.txt", "beta");
  provendex::BagMakingOptions options;
  options.softwareAgent = "test";
  options.date = "2026-12-17";
  ASSERT_TRUE(provendex::MakeBag(PathOf("bag"), options).made);
  File("bag/data/a.txt", "ALPHA");
  File("bag/data/Thumbs.db", "");

  command.CheckFolder(Q(PathOf("bag")));
  BagCheckWindow* window = command.Window();
  ASSERT_NE(window, nullptr);
  QSignalSpy ended(window, &BagCheckWindow::CheckEnded);
  ASSERT_TRUE(ended.wait(60000));
  EXPECT_EQ(Texts(*window->Lines).join('|').toStdString(), "NEW data/Thumbs.db|CHANGED data/a.txt|OK data/b.txt");
  EXPECT_EQ(window->VerdictText->text().toStdString(), "not valid: 1 changed, 1 not listed, 1 bag error, 1 warning");
  ASSERT_NE(window->NotesBox, nullptr);
  EXPECT_TRUE(window->NotesBox->text().contains(
      "Payload-Oxum says 2 files of 9 bytes; the payload holds 3 files of 9 bytes"))
      << window->NotesBox->text().toStdString();
  EXPECT_TRUE(window->NotesBox->text().contains("Warning: data/Thumbs.db is a file a system leaves behind"));
}

}  // namespace
