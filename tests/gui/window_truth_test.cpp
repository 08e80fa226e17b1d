// The window tells the truth and keeps answering: a single large file is
// work with progress and Cancel, the status line never says "Finished"
// beside work that still runs, and the save dialog refuses a folder that is
// not there. Offscreen, over the real Qt front end, with clocks that move
// only as the work does, so nothing waits on real time.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fixed_moment.h"
#include "held_provider.h"
#include "main_form.h"
#include "qel_drop_file.h"
#include "qt_front_end.h"
#include "work_progress_bar.h"

namespace {

namespace fs = std::filesystem;
using provendex::TMainForm;
using provendex::testing::HeldProvider;
using Clock = std::chrono::steady_clock;

// Runs `onTurn` at every turn of the event loop that the work lets run.
struct TurnWatcher {
  explicit TurnWatcher(std::function<void()> onTurn) {
    QObject::connect(&timer, &QTimer::timeout, std::move(onTurn));
    timer.start(0);
  }
  QTimer timer;
};

// A click as the window system queues it: taken at a later turn.
void PostClick(QWidget* button) {
  const QPointF inside = QRectF(button->rect()).center();
  const QPointF global = button->mapToGlobal(inside);
  for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
    QCoreApplication::postEvent(button, new QMouseEvent(type, inside, global, Qt::LeftButton,
                                                        type == QEvent::MouseButtonPress ? Qt::LeftButton
                                                                                         : Qt::NoButton,
                                                        Qt::NoModifier));
}

class WindowTruthTest : public ::testing::Test {
 protected:
  void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
  void TearDown() override {
    form_.reset();
    QLocale::setDefault(localeBefore_);
  }

  // The window over the real Qt front end; its work display and event-loop
  // turns are paced by `clock`.
  void MakeForm(provendex::DigestProvider* provider, provendex::WorkClock clock) {
    TMainForm::Setup setup;
    setup.documentOptions.clock = [] { return provendex::testing::FixedMoment(); };
    setup.documentOptions.timestampFormat = provendex::TimestampFormat{};
    setup.errorBox = [this](const std::string& text, const std::string&) { errors_.push_back(text); };
    setup.ctrlKeyDown = [] { return false; };
    setup.digestProvider = provider;
    setup.clock = std::move(clock);
    form_ = std::make_unique<TMainForm>(std::move(setup));
    form_->show();
    form_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
  }

  std::string File(const std::string& name, const std::string& bytes) {
    const std::string path = dir_.path().toStdString() + "/" + name;
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  provendex::DigestDocument& Doc() { return form_->Document(); }

  QLocale localeBefore_;
  QTemporaryDir dir_;
  std::vector<std::string> errors_;
  std::unique_ptr<TMainForm> form_;
};

TEST_F(WindowTruthTest, ALargeDroppedFileKeepsTheWindowAnsweringAndCancelStopsIt) {
  // A file that would keep the window waiting far longer than any test runs,
  // 100 ms of the window's clock at each wait.
  HeldProvider provider(1'000'000);
  MakeForm(&provider, [&provider] { return Clock::time_point{} + std::chrono::milliseconds(100) * provider.waits; });
  const std::string large = File("large.bin", "large");
  provendex::WorkProgressBar* display = form_->WorkDisplay;
  int turnsDuringTheFile = 0;
  QString figures, statusBeside;
  TurnWatcher watcher([&] {
    if (provider.asked.size() == 1 && provider.abandoned == 0) ++turnsDuringTheFile;
    if (!display->isVisible() || !figures.isEmpty()) return;
    figures = display->Figures->text();
    statusBeside = form_->StatusText->text();
    EXPECT_TRUE(display->CancelButton->isEnabled());
    PostClick(display->CancelButton);
  });

  form_->DropFile->DropFiles({large});

  EXPECT_GE(turnsDuringTheFile, 5);  // the window repainted and took input while the file was read
  EXPECT_TRUE(figures.startsWith("0 of 1 files")) << figures.toStdString();
  EXPECT_EQ(statusBeside.toStdString(), "Processing : " + large);
  EXPECT_EQ(provider.abandoned, 1);
  EXPECT_LT(provider.waits, 20);  // stopped at the click, not at the end of the file
  EXPECT_EQ(Doc().Count(), 0);    // no line says anything about a file not digested
  EXPECT_EQ(form_->StatusText->text(), "Cancelled");
  EXPECT_TRUE(display->isHidden());
  EXPECT_FALSE(form_->Busy());
  EXPECT_TRUE(errors_.empty());
}

// One large file moves the bar while it is read: its bytes against its size,
// not "0 of 1 files" on an empty bar until it is done.
TEST_F(WindowTruthTest, OneLargeFileShowsItsBytesAgainstItsSize) {
  // 40 waits of 100 ms; each wait has read another 100,000 bytes.
  struct ReadingProvider : HeldProvider {
    using HeldProvider::HeldProvider;
    std::uint64_t BytesReadSoFar() const override {
      return bytesDigested_ + static_cast<std::uint64_t>(waits) * 100'000;
    }
  } provider(40);
  MakeForm(&provider, [&provider] { return Clock::time_point{} + std::chrono::milliseconds(100) * provider.waits; });
  const std::string large = File("large.bin", std::string(4'000'000, 'x'));
  provendex::WorkProgressBar* display = form_->WorkDisplay;
  QString figuresAtHalf;
  double fractionAtHalf = -1;
  TurnWatcher watcher([&] {
    if (!display->isVisible() || provider.waits < 20 || fractionAtHalf >= 0) return;
    figuresAtHalf = display->Figures->text();
    fractionAtHalf = static_cast<double>(display->Bar->value() - display->Bar->minimum()) /
                     std::max(1, display->Bar->maximum() - display->Bar->minimum());
  });

  form_->DropFile->DropFiles({large});

  EXPECT_TRUE(figuresAtHalf.startsWith("0 of 1 files, ")) << figuresAtHalf.toStdString();
  EXPECT_TRUE(figuresAtHalf.contains(" of 4.0 MB, ")) << figuresAtHalf.toStdString();
  EXPECT_GT(fractionAtHalf, 0.4);
  EXPECT_LT(fractionAtHalf, 0.7);
  EXPECT_EQ(Doc().Count(), 1);
  EXPECT_TRUE(errors_.empty());
}

// A box that offers only Yes and No has no answer for Esc or for closing it:
// Esc on "Clear the list?" must not answer No and merge two lists. Only a
// button answers.
TEST_F(WindowTruthTest, EscOrClosingAYesNoBoxAnswersNothing) {
  QWidget window;
  provendex::QtFrontEnd front(&window);
  for (const QMessageBox::StandardButton pressed : {QMessageBox::Yes, QMessageBox::No}) {
    SCOPED_TRACE(pressed == QMessageBox::Yes ? "then Yes" : "then No");
    bool openAfterEsc = false, openAfterClose = false, closeButtonOffered = true;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      QTest::keyClick(box, Qt::Key_Escape);
      openAfterEsc = box->isVisible();
      box->close();
      openAfterClose = box->isVisible();
      closeButtonOffered = box->windowFlags().testFlag(Qt::WindowCloseButtonHint);
      if (QAbstractButton* button = box->button(pressed)) button->click();
    });
    const bool yes = front.QuestionBox("Clear the list?", "Provendex", true);
    EXPECT_TRUE(openAfterEsc);
    EXPECT_TRUE(openAfterClose);
    EXPECT_FALSE(closeButtonOffered);
    EXPECT_EQ(yes, pressed == QMessageBox::Yes);
  }

  // A box with one button still closes with Esc.
  bool closedByEsc = false;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    QTest::keyClick(box, Qt::Key_Escape);
    closedByEsc = !box->isVisible();
    if (!closedByEsc) box->button(QMessageBox::Ok)->click();
  });
  front.InformationBox("Saved", "Provendex");
  EXPECT_TRUE(closedByEsc);
}

TEST_F(WindowTruthTest, StatusLineNeverSaysFinishedBesideWorkThatStillRuns) {
  constexpr int kFiles = 120;  // the display shows from the 50th file on
  struct Case {
    const char* name;
    std::function<void(TMainForm&, const std::string& folder)> run;
    const char* statusAfter;
  };
  const auto drop = [](TMainForm& form, const std::string& folder) { form.DropFile->DropFiles({folder}); };
  const Case cases[] = {
      {"a dropped folder", drop, "Finished"},
      {"Recalculate of the list",
       [drop](TMainForm& form, const std::string& folder) {
         drop(form, folder);
         form.ListRecalculateMI->trigger();
       },
       "Recalculate finished"},
      {"pop-up Force Update of every line",
       [drop](TMainForm& form, const std::string& folder) {
         drop(form, folder);
         for (int i = 0; i < form.Document().Count(); ++i) form.Document().SetSelected(i, true);
         form.PopupForceUpdateMI->trigger();
       },
       "Update finished"},
  };
  HeldProvider provider(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // 10 ms of the window's clock per line written.
    MakeForm(&provider, [this] {
      return Clock::time_point{} + std::chrono::milliseconds(10) * form_->Document().Report().linesWritten;
    });
    const std::string folder = dir_.path().toStdString() + "/" + std::to_string(&c - cases);
    for (int i = 0; i < kFiles; ++i) File(fs::path(folder).filename().string() + "/f" + std::to_string(i), std::to_string(i));
    std::vector<QString> besideTheDisplay;
    TurnWatcher watcher([&] {
      if (form_->WorkDisplay->isVisible()) besideTheDisplay.push_back(form_->StatusText->text());
    });

    c.run(*form_, folder);

    ASSERT_FALSE(besideTheDisplay.empty());
    for (const QString& text : besideTheDisplay) EXPECT_TRUE(text.startsWith("Processing : ")) << text.toStdString();
    EXPECT_EQ(form_->StatusText->text().toStdString(), c.statusAfter);
    EXPECT_EQ(Doc().Count(), kFiles);
  }
}

// Drives the modal dialogs that a call opens, one step per dialog shown, in
// order; each step gets the widget that is modal at that moment.
class ModalScript {
 public:
  explicit ModalScript(std::vector<std::function<bool(QWidget*)>> steps) : steps_(std::move(steps)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (next_ < steps_.size() && modal && modal->isVisible() && steps_[next_](modal)) ++next_;
    });
    timer_.start(10);
  }
  bool Done() const { return next_ == steps_.size(); }

 private:
  std::vector<std::function<bool(QWidget*)>> steps_;
  std::size_t next_ = 0;
  QTimer timer_;
};

TEST_F(WindowTruthTest, SaveDialogRefusesAFolderThatDoesNotExistAndAsksAgain) {
  QWidget window;
  provendex::QtFrontEnd front(&window);
  const QString missingFolder = dir_.path() + "/not here";
  const std::string chosen = dir_.path().toStdString() + "/list.md5";
  const auto typeAndAccept = [](const QString& path) {
    return [path](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      if (!dialog) return false;
      dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
      QMetaObject::invokeMethod(dialog, "accept");
      return true;
    };
  };
  QString boxCaption, boxText;
  ModalScript script({typeAndAccept(missingFolder + "/list.md5"),
                      [&](QWidget* modal) {
                        auto* box = qobject_cast<QMessageBox*>(modal);
                        if (!box) return false;
                        boxCaption = box->windowTitle();
                        boxText = box->text();
                        box->button(QMessageBox::Ok)->click();
                        return true;
                      },
                      typeAndAccept(QString::fromStdString(chosen))});

  const std::optional<std::string> path = front.ChooseFileToSave("");

  EXPECT_TRUE(script.Done());
  EXPECT_EQ(path, chosen);
  EXPECT_EQ(boxCaption, "Save digest list");
  EXPECT_TRUE(boxText.contains(missingFolder)) << boxText.toStdString();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
