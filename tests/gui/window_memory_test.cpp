// What the main window remembers between runs (its place, the last list's
// folder, the Recent Lists), each test in a store of its own in a temporary
// folder; and the window as designed when nothing is remembered.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "main_form.h"
#include "provendex/file_digest.h"
#include "recent_lists_menu.h"
#include "scripted_front_end.h"
#include "window_memory.h"

namespace {

using provendex::RecentListsMenu;
using provendex::TMainForm;
using provendex::WindowMemory;
namespace fs = std::filesystem;

using provendex::testing::WriteBytes;

// A list of one file, written as the program writes it.
std::string ListOf(const std::string& fileName, const std::string& bytes, const std::string& folder) {
  // The bytes go to disk first because the digest is then read from that file, so the line is true
  // for the file as it stands.
  WriteBytes(folder + "/" + fileName, bytes);
  std::string digest;
  EXPECT_TRUE(provendex::FileDigest(folder + "/" + fileName, digest));
  // The line names the file without its folder, so each test keeps the list beside its data file
  // for the name to resolve.
  return digest + " : 12/15/26 10:00:00 : " + fileName + "\r\n";
}

// GoogleTest builds a new fixture for each test, so every test begins with an empty folder and no
// store. A later run of the program is played by a second window made over the same store path,
// after the first has been closed or destroyed.
class WindowMemoryTest : public ::testing::Test {
 protected:
  std::string Dir() const { return dir_.path().toStdString(); }
  QString StorePath() const { return dir_.filePath(QStringLiteral("provendex.conf")); }

  // Each call hands out a new object over the same file, since a WindowMemory takes its QSettings
  // by ownership. Naming the path together with IniFormat keeps the tests out of the settings of
  // the person running them.
  std::unique_ptr<QSettings> Store() { return std::make_unique<QSettings>(StorePath(), QSettings::IniFormat); }

  // A window over the scripted front end, remembering into this test's store
  // (or into none: the window as the program had it before).
  std::unique_ptr<TMainForm> MakeWindow() {
    // The window holds a plain pointer to front_ and a lambda that captures the fixture, so it
    // must be gone before the fixture is. The tests keep their windows in local variables, which
    // ensures that.
    TMainForm::Setup setup;
    setup.frontEnd = &front_;
    // Errors are only gathered here. They fail a test only where it checks errors_ itself.
    setup.errorBox = [this](const std::string& text, const std::string&) { errors_.push_back(text); };
    return std::make_unique<TMainForm>(std::move(setup));
  }

  // Members are destroyed in reverse order: the menu, then the memory, then the window. Keep the
  // order, because the later ones are built on references to the earlier ones. Moving the struct
  // leaves those references valid, as the objects themselves stay on the heap.
  struct Remembering {
    std::unique_ptr<TMainForm> window;
    std::unique_ptr<WindowMemory> memory;
    std::unique_ptr<RecentListsMenu> menu;
  };
  Remembering MakeRememberingWindow() {
    Remembering made;
    made.window = MakeWindow();
    made.memory = std::make_unique<WindowMemory>(*made.window, Store());
    made.menu = std::make_unique<RecentListsMenu>(*made.window, *made.memory);
    return made;
  }

  // The data file takes its name and its content from the list: "a.md5" gets "a.md5.data" holding
  // the text "a.md5". Lists of different names therefore never share a data file, and a repeated
  // call writes the same data again.
  std::string List(const std::string& name) {
    const std::string path = Dir() + "/" + name;
    WriteBytes(path, ListOf(name + ".data", name, Dir()));
    return path;
  }

  // Opens `path` as File > Open does.
  void Open(TMainForm& window, const std::string& path) {
    // Assigning instead of appending leaves just this path scripted, whatever an earlier open did
    // not use up.
    front_.filesToOpen = {path};
    window.FileOpenMIClick();
  }

  static std::vector<QString> Captions(const QMenu* menu) {
    std::vector<QString> captions;
    for (const QAction* action : menu->actions()) {
      // Hidden actions are skipped, which lets a File menu whose Recent Lists entry is hidden
      // compare equal to one that has no such entry.
      if (action->isVisible()) captions.push_back(action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    return captions;
  }

  QTemporaryDir dir_;
  provendex::testing::ScriptedFrontEnd front_;
  std::vector<std::string> errors_;
};

TEST_F(WindowMemoryTest, WithNothingRememberedTheWindowOpensAsDesigned) {
  // A window without a memory is the yardstick, so the test needs no fixed sizes and survives a
  // change of the design.
  const auto plain = MakeWindow();
  auto remembering = MakeRememberingWindow();
  plain->show();
  remembering.window->show();

  EXPECT_EQ(remembering.window->size(), plain->size());
  EXPECT_EQ(remembering.window->pos(), plain->pos());
  // The Recent Lists stay out of the File menu until there is one.
  EXPECT_EQ(Captions(remembering.window->FileMenu), Captions(plain->FileMenu));
  EXPECT_TRUE(remembering.memory->RecentLists().empty());
  // Both windows are still open at this point, so this speaks of building and showing a window,
  // not of closing one.
  EXPECT_FALSE(QFile::exists(StorePath()));  // nothing written by merely opening
}

TEST_F(WindowMemoryTest, TheWindowReopensWhereAndAsLargeAsItWasClosed) {
  {
    // The inner block ends the first run: its window and memory are destroyed before the second
    // window reads the store.
    auto first = MakeRememberingWindow();
    first.window->show();
    first.window->resize(700, 320);
    first.window->move(40, 50);
    first.window->close();
  }
  auto second = MakeRememberingWindow();
  second.window->show();
  EXPECT_EQ(second.window->size(), QSize(700, 320));
  EXPECT_EQ(second.window->pos(), QPoint(40, 50));
}

TEST_F(WindowMemoryTest, APlaceOffEveryScreenComesBackOntoTheScreen) {
  {
    auto first = MakeRememberingWindow();
    first.window->show();
    first.window->move(50000, 50000);  // on a monitor since unplugged
    first.window->close();
  }
  auto second = MakeRememberingWindow();
  second.window->show();
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // Any overlap with the screen is enough here; the next test asks for the whole frame.
  EXPECT_TRUE(screen.intersects(second.window->frameGeometry()))
      << second.window->frameGeometry().x() << "," << second.window->frameGeometry().y();
}

// A place of which only a corner was left on the screen (a window dragged
// mostly off it, a larger screen since replaced) comes back whole on it.
TEST_F(WindowMemoryTest, AWindowMostlyOffTheScreenComesBackWhollyOnIt) {
  // QRect::right() is left + width - 1, so a window starting at right() - 68 shows 69 columns, and
  // one starting at bottom() - 21 shows 22 rows. The top left case leaves the same 69 by 22
  // corner: 600 - 531 and 150 - 128.
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  const struct {
    const char* name;
    QRect closedAt;
  } cases[] = {
      {"a corner at the bottom right", QRect(screen.right() - 68, screen.bottom() - 21, 600, 150)},
      {"a corner at the top left", QRect(screen.left() - 531, screen.top() - 128, 600, 150)},
      {"larger than the screen", QRect(screen.left() + 10, screen.top() + 10, screen.width() + 200, screen.height() + 100)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the window of the next case would start from the place the previous case
    // stored.
    QFile::remove(StorePath());
    {
      auto first = MakeRememberingWindow();
      first.window->show();
      // setGeometry places the window without its frame, while the check below uses frameGeometry,
      // so the title bar and borders have to fit on the screen as well.
      first.window->setGeometry(c.closedAt);
      first.window->close();
    }
    auto second = MakeRememberingWindow();
    second.window->show();
    QCoreApplication::processEvents();
    const QRect frame = second.window->frameGeometry();
    EXPECT_TRUE(screen.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                        << frame.height();
    // The size must survive only where it can fit. The third case is 200 wider than the screen, so
    // it has to shrink to pass the check above.
    if (c.closedAt.width() <= screen.width()) EXPECT_EQ(second.window->size(), c.closedAt.size());
  }
}

// Stores a person cannot have meant, or that a later version wrote: the
// window opens as designed, keeps what is usable, and goes on remembering.
TEST_F(WindowMemoryTest, AStoreThatMakesNoSenseIsTakenForWhatIsUsableInIt) {
  // Made before the table because its path is written into one of the stores below.
  const std::string good = List("good.md5");
  struct Case {
    const char* name;
    std::string content;
    std::vector<std::string> expectedRecent;
  };
  // The first content holds zero bytes, so its length is passed explicitly, and its literal is
  // split because "E" would otherwise be read as part of the hex escape. The recent lists case
  // claims a million entries but has five: a relative path, an empty one, the good list twice and
  // a value of another type. Just one entry, the good list, may come out.
  const std::vector<Case> cases = {
      {"binary garbage", std::string("\x7f" "ELF\0\x01\xff\xfe[[[=\n\0\0", 16), {}},
      {"a geometry that is no geometry",
       "[window]\ngeometry=@ByteArray(\\x1\\xd9\\xd0\\xcb\\0\\x9\\0)\n", {}},
      {"a geometry of another kind", "[window]\ngeometry=615x159\n", {}},
      {"recent lists of a later kind",
       "[recentLists]\nsize=1000000\n1\\path=relative.md5\n2\\path=\n3\\path=" + good + "\n4\\path=" + good +
           "\n5\\path=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x18QColor)\n",
       {good}},
      {"a folder that is a number", "[dialogs]\nlastFolder=42\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(StorePath().toStdString(), c.content);
    const auto plain = MakeWindow();
    auto remembering = MakeRememberingWindow();
    EXPECT_EQ(remembering.window->size(), plain->size());
    EXPECT_EQ(remembering.memory->RecentLists(), c.expectedRecent);
    EXPECT_TRUE(remembering.memory->LastFolder().empty());

    const std::string opened = List("opened.md5");
    // Opening a list after the bad store was read shows that remembering still works: the new path
    // must come first, ahead of anything salvaged.
    Open(*remembering.window, opened);
    EXPECT_EQ(remembering.memory->RecentLists().front(), opened);
  }
}

TEST_F(WindowMemoryTest, ListsOpenedOrSavedAreRememberedNewestFirstEightAtMost) {
  std::vector<std::string> lists;
  {
    auto first = MakeRememberingWindow();
    for (int i = 1; i <= 9; ++i) {
      lists.push_back(List("list" + std::to_string(i) + ".md5"));
      Open(*first.window, lists.back());
    }
    // After nine opens the order is 8, 7, 6 down to 0 by index; this moves 3 to the front. The
    // save below puts 9 ahead of it, giving 9, 3, 8, 7, 6, 5, 4, 2, and the limit of eight drops 1
    // and 0.
    Open(*first.window, lists[3]);  // opened again: back on top
    const std::string saved = Dir() + "/sub/saved.md5";
    fs::create_directory(Dir() + "/sub");
    front_.filesToSave = {saved};
    first.window->SavetofileMIClick();
    ASSERT_TRUE(fs::exists(saved));
    lists.push_back(saved);
  }
  auto second = MakeRememberingWindow();
  const std::vector<std::string> expected = {lists[9], lists[3], lists[8], lists[7],
                                             lists[6], lists[5], lists[4], lists[2]};
  EXPECT_EQ(second.memory->RecentLists(), expected);
  // The save came last, so its folder replaces the one the lists were opened from.
  EXPECT_EQ(second.memory->LastFolder(), Dir() + "/sub");

  const QMenu* menu = second.menu->Menu();
  ASSERT_TRUE(menu->menuAction()->isVisible());
  ASSERT_EQ(menu->actions().size(), 8);
  for (int i = 0; i < 8; ++i) {
    const QAction* item = menu->actions()[i];
    // The path is filled in last, so a percent sign in it could not be mistaken for a place
    // marker.
    EXPECT_EQ(item->text(), QStringLiteral("&%1 %2").arg(i + 1).arg(QString::fromStdString(expected[i])));
    EXPECT_EQ(item->shortcut(), QKeySequence(QStringLiteral("Ctrl+%1").arg(i + 1)));
  }
}

TEST_F(WindowMemoryTest, TheRecentListsSitBeforeExitsSeparatorAndTakeNoShortcutOfTheWindow) {
  auto remembering = MakeRememberingWindow();
  Open(*remembering.window, List("a.md5"));
  const std::vector<QString> expected = {QStringLiteral("&Open..."), QStringLiteral("O&pen Without Processing..."),
                                         QStringLiteral("&Save"),    QStringLiteral("Save &As..."),
                                         QStringLiteral("&Close File"), QStringLiteral("&Recent Lists"),
                                         QStringLiteral("-"),        QStringLiteral("E&xit")};
  EXPECT_EQ(Captions(remembering.window->FileMenu), expected);

  std::set<QKeySequence> windowShortcuts;
  for (const QAction* action : remembering.window->findChildren<QAction*>()) {
    // The recent items are left out of the set, or they would clash with themselves if the search
    // finds them under the window.
    if (!action->shortcut().isEmpty() && !remembering.menu->Menu()->actions().contains(action)) {
      windowShortcuts.insert(action->shortcut());
    }
  }
  // With an empty set the loop below would pass without comparing anything.
  ASSERT_FALSE(windowShortcuts.empty());
  for (const QAction* item : remembering.menu->Menu()->actions()) {
    EXPECT_FALSE(windowShortcuts.count(item->shortcut())) << item->shortcut().toString().toStdString();
  }
}

TEST_F(WindowMemoryTest, ChoosingARecentListOpensItAsOpenDoes) {
  auto remembering = MakeRememberingWindow();
  const std::string first = List("first.md5");
  const std::string second = List("second.md5");
  Open(*remembering.window, first);
  Open(*remembering.window, second);
  // Boxes from the two opens are dropped, so the count below covers the menu choice alone.
  front_.boxes.clear();
  front_.answers = {true};  // "Clear the list?" Yes

  // Newest first puts second.md5 at index 0 and first.md5 at index 1. Choosing the latter swaps
  // them, which is why Ctrl+2 later means second.md5.
  remembering.menu->Menu()->actions()[1]->trigger();  // first.md5

  EXPECT_EQ(remembering.window->Document().CurrentFile(), first);
  ASSERT_EQ(remembering.window->Document().Count(), 1);
  ASSERT_EQ(front_.boxes.size(), 1u);
  EXPECT_EQ(front_.boxes[0].text, "Clear the list?");
  EXPECT_EQ(remembering.memory->RecentLists().front(), first);
  EXPECT_TRUE(errors_.empty());

  // Ctrl+2 is the second list, now second.md5.
  remembering.window->show();
  remembering.window->activateWindow();
  // Qt delivers a window's shortcuts only while that window is active, so the key press has to
  // wait for activation.
  ASSERT_TRUE(QTest::qWaitForWindowActive(remembering.window.get()));
  front_.answers = {true};
  QTest::keyClick(remembering.window->Md5List, Qt::Key_2, Qt::ControlModifier);
  EXPECT_EQ(remembering.window->Document().CurrentFile(), second);
}

TEST_F(WindowMemoryTest, AListNoLongerThereLeavesTheMenuWithAStatusTextAndNoBox) {
  auto remembering = MakeRememberingWindow();
  const std::string kept = List("kept.md5");
  const std::string gone = List("gone.md5");
  Open(*remembering.window, kept);
  Open(*remembering.window, gone);
  fs::remove(gone);
  front_.boxes.clear();

  // The menu was filled while the file existed, so the deleted list is still its first item and
  // can be chosen.
  remembering.menu->Menu()->actions()[0]->trigger();
  QCoreApplication::processEvents();

  EXPECT_TRUE(front_.boxes.empty());
  EXPECT_TRUE(errors_.empty());
  EXPECT_EQ(remembering.window->Document().StatusText(), RecentListsMenu::GoneText(gone));
  EXPECT_EQ(remembering.memory->RecentLists(), std::vector<std::string>{kept});
  ASSERT_EQ(remembering.menu->Menu()->actions().size(), 1);
  EXPECT_EQ(remembering.window->Document().CurrentFile(), gone);  // the open list stays as it was
  // And it stays out in the next run.
  const auto nextRun = MakeWindow();
  // A separate memory reads the store afresh, which shows that the removal was written and not
  // just made in the first object.
  WindowMemory again(*nextRun, Store());
  EXPECT_EQ(again.RecentLists(), std::vector<std::string>{kept});
}

TEST_F(WindowMemoryTest, ANameThatIsNotValidTextIsRememberedExactly) {
  // The byte 0xff occurs nowhere in UTF-8, so a path turned into ordinary text and back would lose
  // it. The comparisons below are made on the raw bytes.
  const std::string name = "caf\xe9-\xff.md5";  // Latin-1 bytes, not UTF-8
  const std::string path = Dir() + "/" + name;
  WriteBytes(path, ListOf("x", "x", Dir()));
  {
    auto first = MakeRememberingWindow();
    Open(*first.window, path);
    ASSERT_EQ(first.window->Document().CurrentFile(), path);
  }
  auto second = MakeRememberingWindow();
  ASSERT_EQ(second.memory->RecentLists(), std::vector<std::string>{path});
  front_.boxes.clear();
  second.menu->Menu()->actions()[0]->trigger();
  EXPECT_EQ(second.window->Document().CurrentFile(), path);
  EXPECT_TRUE(front_.boxes.empty());
  fs::remove(path);  // QTemporaryDir cannot name it
}

TEST_F(WindowMemoryTest, TheDialogsStartInTheLastFolderThenTheCurrentListsThenHome) {
  auto remembering = MakeRememberingWindow();
  // Nothing is remembered and no list is open yet, which leaves the home folder.
  EXPECT_EQ(remembering.memory->StartFolder(), QDir::homePath().toStdString());

  fs::create_directory(Dir() + "/lists");
  const std::string list = Dir() + "/lists/a.md5";
  WriteBytes(list, ListOf("a", "a", Dir() + "/lists"));
  Open(*remembering.window, list);
  EXPECT_EQ(remembering.memory->StartFolder(), Dir() + "/lists");

  // The remembered folder is gone (a disk taken away): the current list's.
  WriteBytes(StorePath().toStdString(), "[dialogs]\nlastFolder=@ByteArray(" + Dir() + "/unplugged)\n");
  // This memory shares the window whose current list lies in "lists", but reads the store just
  // rewritten. LastFolder still reports the missing folder as stored; StartFolder is what passes
  // over it.
  WindowMemory other(*remembering.window, Store());
  EXPECT_EQ(other.LastFolder(), Dir() + "/unplugged");
  EXPECT_EQ(other.StartFolder(), Dir() + "/lists");
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // The platform is chosen when QApplication is constructed, so this has to come first. A value
  // already set in the environment is kept, which allows a run on a real display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Tests close their windows and go on to open others, so closing the last one must not ask the
  // application to quit.
  QApplication::setQuitOnLastWindowClosed(false);
  return RUN_ALL_TESTS();
}
