// Long work in the main window: the work display in the status line,
// Cancel and Esc, folders that cannot be listed, the turns of the event loop,
// and digests computed ahead giving the lines of one-by-one processing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "deep_folder_chain.h"
#include "main_form_fixture.h"
#include "provendex/parallel_digest_provider.h"
#include "qel_drop_file.h"
#include "work_progress_bar.h"

namespace {

using namespace provendex::testing;
using provendex::TMainForm;
using provendex::kErrorText;
namespace fs = std::filesystem;

TEST_F(MainFormTest, EscStopsADropBeingProcessed) {
  for (int i = 0; i < 20; ++i) File("folder/file" + std::to_string(i), std::to_string(i));
  const std::string after = File("after", "named after the folder");
  ShowForm();
  form_->Md5List->setFocus();
  front_.onProgress = [&](const provendex::WorkProgress& progress) {
    if (progress.filesDone == 3) QTest::keyClick(form_->Md5List, Qt::Key_Escape);
  };

  form_->DropFile->DropFiles({PathOf("folder"), after});

  EXPECT_EQ(Doc().Count(), 3);
  EXPECT_EQ(front_.workEnds, std::vector<bool>{true});  // the drop was one piece of work
  EXPECT_EQ(form_->StatusText->text(), "Cancelled");
  EXPECT_FALSE(form_->Busy());

  front_.onProgress = nullptr;  // Esc outside a piece of work does nothing
  QTest::keyClick(form_->Md5List, Qt::Key_Escape);
  form_->DropFile->DropFiles({after});
  EXPECT_EQ(Doc().Count(), 4);
}

// --- Long work: the work display, Cancel, digests computed ahead -----------------------

// A window over the real Qt front end whose clock moves only as lines are
// written, kPerLine each: the work display and the turns of the event loop
// then come at the same files on any machine, however fast.
class WorkDisplayTest : public MainFormTest {
 protected:
  static constexpr std::chrono::milliseconds kPerLine{10};

  // The figures are written as the person's locale writes numbers.
  void SetUp() override {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    MainFormTest::SetUp();
  }
  void TearDown() override { QLocale::setDefault(localeBefore_); }

  void MakeQtForm(provendex::DigestProvider* provider = nullptr, std::size_t lineLimit = SIZE_MAX) {
    TMainForm::Setup setup = TestSetup(lineLimit, provider);
    setup.frontEnd = nullptr;
    setup.clock = [this] {
      return std::chrono::steady_clock::time_point{} + kPerLine * form_->Document().Report().linesWritten +
             timeInTurns_;
    };
    MakeForm(std::move(setup));
    ShowForm();
  }

  // `count` files of `size` bytes, each with its own content, in `folder`.
  std::string Folder(const std::string& folder, int count, std::size_t size) {
    for (int i = 0; i < count; ++i) {
      std::string bytes = std::to_string(i) + ":";
      bytes.resize(size, static_cast<char>('a' + i % 26));
      File(folder + "/f" + std::to_string(i), bytes);
    }
    return PathOf(folder);
  }

  QLocale localeBefore_;
  std::chrono::milliseconds timeInTurns_{0};  // what turns of the event loop took

  // Runs `onTurn` at every turn of the event loop the work lets run.
  struct TurnWatcher {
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
      ASSERT_GT(line.size(), 55u);
      EXPECT_EQ(line.substr(0, 32), DigestOf(path));
      EXPECT_EQ(line.substr(32, 23), " : 12/15/26 01:52:44 : ");
      EXPECT_EQ(Doc().FindEntry(path), i);
    }
  }
};

TEST_F(WorkDisplayTest, ShowsOnlyDuringLongWorkAndGoesAwayAtItsEnd) {
  struct Case {
    const char* name;
    int files;
    bool plainProvider;      // no look-ahead: the total is not known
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
  provendex::FileDigestProvider plain;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeQtForm(c.plainProvider ? &plain : nullptr, c.lineLimit);
    const std::string folder = Folder(std::string("case") + std::to_string(&c - cases), c.files, 10000);
    provendex::WorkProgressBar* display = form_->WorkDisplay;
    QString firstShown;
    int barMaximum = -1, barValue = -1;
    bool statusTextKept = true;
    TurnWatcher watcher([&] {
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

    EXPECT_EQ(firstShown, c.firstShown ? QString(c.firstShown) : QString());
    if (c.firstShown) {
      EXPECT_EQ(barMaximum, c.barMaximum);
      if (c.barMaximum) {
        EXPECT_EQ(barValue, 50);
      }
      EXPECT_TRUE(statusTextKept);
    }
    EXPECT_TRUE(display->isHidden());
    EXPECT_EQ(Doc().Count(), c.linesAfter);
    EXPECT_EQ(errors_.size(), c.lineLimit == SIZE_MAX ? 0u : 1u);
    EXPECT_FALSE(form_->Busy());
  }
}

TEST_F(WorkDisplayTest, WhileAFolderIsStillWalkedTheTotalIsWhatWasFoundSoFar) {
  // More files than are digested ahead: the first ones are done while the
  // walk still finds others, and the bar cannot know its end yet.
  constexpr int kFiles = 10000;
  MakeQtForm();
  const std::string folder = Folder("many", kFiles, 10);
  provendex::WorkProgressBar* display = form_->WorkDisplay;
  QString firstShown, lastShown;
  int firstMaximum = -1, lastMaximum = -1;
  TurnWatcher watcher([&] {
    if (!display->isVisible()) return;
    if (firstShown.isEmpty()) {
      firstShown = display->Figures->text();
      firstMaximum = display->Bar->maximum();
    }
    lastShown = display->Figures->text();
    lastMaximum = display->Bar->maximum();
  });

  form_->DropFile->DropFiles({folder});

  EXPECT_TRUE(firstShown.startsWith("50 of ")) << firstShown.toStdString();
  EXPECT_TRUE(firstShown.contains(" files found so far, ")) << firstShown.toStdString();
  EXPECT_EQ(firstMaximum, 0) << "busy";
  EXPECT_TRUE(lastShown.contains(" of 10,000 files, ")) << lastShown.toStdString();
  EXPECT_EQ(lastMaximum, kFiles);
  EXPECT_EQ(Doc().Count(), kFiles);
}

// A window the person made narrow stays as narrow while work runs and after
// it: the work display and the verdict give way in the status line rather
// than widen the window.
TEST_F(WorkDisplayTest, ANarrowWindowKeepsItsWidthWhileWorkIsShownAndAfter) {
  constexpr int kNarrow = 267;
  MakeQtForm();
  form_->resize(kNarrow, form_->height());
  QCoreApplication::processEvents();
  ASSERT_EQ(form_->width(), kNarrow);
  const std::string folder = Folder("narrow", 300, 100);
  provendex::WorkProgressBar* display = form_->WorkDisplay;
  int widestWhileShown = 0;
  bool shown = false;
  TurnWatcher watcher([&] {
    if (!display->isVisible()) return;
    shown = true;
    widestWhileShown = std::max(widestWhileShown, form_->width());
  });

  form_->DropFile->DropFiles({folder});
  ASSERT_TRUE(shown);
  EXPECT_EQ(widestWhileShown, kNarrow);

  // Again: now a check, whose verdict stands beside the status text.
  form_->DropFile->DropFiles({folder});
  QCoreApplication::processEvents();
  EXPECT_EQ(form_->VerdictText->text(), "300 files checked: all unchanged");
  EXPECT_EQ(form_->width(), kNarrow);
  EXPECT_LE(form_->minimumSizeHint().width(), kNarrow);
}

TEST_F(WorkDisplayTest, CancelInTheMiddleOfAFolderLeavesAConsistentList) {
  constexpr int kFiles = 2000;
  MakeQtForm();
  const std::string folder = Folder("many", kFiles, 100);
  provendex::WorkProgressBar* display = form_->WorkDisplay;
  std::uint64_t filesWhenClicked = 0;
  TurnWatcher watcher([&] {
    if (!display->isVisible() || filesWhenClicked != 0) return;
    filesWhenClicked = Doc().Progress().filesDone;
    // A click as the window system queues it: taken at a later turn.
    const QPointF inside = QRectF(display->CancelButton->rect()).center();
    const QPointF global = display->CancelButton->mapToGlobal(inside);
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
      QCoreApplication::postEvent(display->CancelButton,
                                  new QMouseEvent(type, inside, global, Qt::LeftButton,
                                                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                                  Qt::NoModifier));
  });

  form_->DropFile->DropFiles({folder});

  ASSERT_GE(filesWhenClicked, 50u);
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
  EXPECT_EQ(Doc().Count(), kFiles);
  ExpectConsistentList();
  EXPECT_EQ(form_->StatusText->text(), "Finished");
}

// A list being re-checked shows its lines in batches; Esc still stops it
// within a turn or two, and the view then shows every line read, selected.
TEST_F(WorkDisplayTest, EscStopsTheReadOfALongListAndTheViewShowsEveryLineRead) {
  constexpr int kFiles = 2000;
  MakeQtForm();
  Folder("many", kFiles, 100);
  std::string list;
  for (int i = 0; i < kFiles; ++i) {
    const std::string path = PathOf("many/f" + std::to_string(i));
    list += DigestOf(path) + " : 12/15/26 01:52:44 : " + path + "\r\n";
  }
  const std::string listPath = File("many.md5", list);
  form_->Md5List->setFocus();
  int linesWhenPressed = 0;
  TurnWatcher watcher([&] {
    if (!form_->WorkDisplay->isVisible() || linesWhenPressed != 0) return;
    linesWhenPressed = Doc().Count();
    QTest::keyClick(form_->Md5List, Qt::Key_Escape);
  });

  form_->DropFile->DropFiles({listPath});

  ASSERT_GE(linesWhenPressed, 50);
  EXPECT_GE(Doc().Count(), linesWhenPressed);
  EXPECT_LE(Doc().Count(), linesWhenPressed + 3);
  EXPECT_EQ(form_->Model().rowCount(), Doc().Count());
  EXPECT_EQ(DocumentSelection().size(), static_cast<std::size_t>(Doc().Count()));
  EXPECT_EQ(ViewSelection(), DocumentSelection());
  ExpectConsistentList();
  EXPECT_EQ(form_->StatusText->text(), "Cancelled");
  EXPECT_TRUE(form_->WorkDisplay->isHidden());
  EXPECT_FALSE(form_->Busy());
}

TEST_F(WorkDisplayTest, FoldersThatCannotBeListedAreNamedInOneBoxAtTheEndOfTheDrop) {
  MakeQtForm();
  File("one/a.txt", "abc");
  File("two/b.txt", "xyz");
  // Folders whose paths grow too long to be listed, in both dropped folders.
  const provendex::testing::DeepFolderChain first(PathOf("one"), std::string(200, 'd'), PATH_MAX / 200 + 2);
  const provendex::testing::DeepFolderChain second(PathOf("two"), std::string(200, 'e'), PATH_MAX / 200 + 2);
  struct Shown {
    QString caption, text;
  };
  std::vector<Shown> boxes;
  TurnWatcher watcher([&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      boxes.push_back({box->windowTitle(), box->text()});
      box->done(QMessageBox::Ok);
    }
  });

  form_->DropFile->DropFiles({PathOf("one"), PathOf("two")});

  EXPECT_EQ(Doc().Count(), 2);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, Q(Doc().ApplicationTitle()));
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
    timeInTurns_ += std::chrono::seconds(1);  // a list so long that a turn takes a second
  });

  form_->DropFile->DropFiles({folder});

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
  ASSERT_EQ(::mkfifo(PathOf("tree/sub/pipe").c_str(), 0644), 0);  // the error text, never a hang
  const int kFiles = 305;

  const auto linesThrough = [&](provendex::DigestProvider* provider) {
    MakeForm(SIZE_MAX, provider);
    form_->DropFile->DropFiles({PathOf("tree")});
    std::pair<std::vector<std::string>, std::vector<int>> first{Lines(), DocumentSelection()};
    File("tree/sub/medium", "changed");  // and Recalculate re-digests the whole list
    form_->ListRecalculateMI->trigger();
    File("tree/sub/medium", std::string(100000, 'm'));
    std::pair<std::vector<std::string>, std::vector<int>> second{Lines(), DocumentSelection()};
    return std::make_pair(first, second);
  };
  const auto ahead = linesThrough(nullptr);
  const auto* parallel = dynamic_cast<provendex::ParallelDigestProvider*>(&Doc().Provider());
  ASSERT_NE(parallel, nullptr);
  EXPECT_EQ(parallel->Progress().filesDone, 2u * kFiles);
  EXPECT_GT(parallel->Progress().bytesRead, 2u * (3u << 20));  // read by its workers

  provendex::FileDigestProvider plain;
  const auto oneByOne = linesThrough(&plain);

  ASSERT_EQ(ahead.first.first.size(), static_cast<std::size_t>(kFiles));
  EXPECT_EQ(ahead.first, oneByOne.first);
  EXPECT_EQ(ahead.second, oneByOne.second);
  EXPECT_EQ(std::count_if(ahead.second.first.begin(), ahead.second.first.end(),
                          [](const std::string& line) { return line[33] == '*'; }),
            1);
  EXPECT_EQ(std::count_if(ahead.first.first.begin(), ahead.first.first.end(),
                          [](const std::string& line) { return line.compare(0, 32, kErrorText) == 0; }),
            1);
}


}  // namespace
