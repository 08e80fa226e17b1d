// The whole program: the start-up of the main window (the pause before the
// splash goes and the command line is handled, driven by the test rather than
// waited for), a termination signal, and the built program run whole.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QListView>
#include <QProcess>
#include <QShowEvent>
#include <QTest>
#include <QTemporaryDir>

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "main_form_fixture.h"
#include "problem_filter_model.h"
#include "termination_signals.h"

namespace {

using namespace provendex::testing;
using provendex::TMainForm;
using provendex::kErrorText;
namespace fs = std::filesystem;

// --- The start-up -------------------------------------------------------------------

// The waits of the start-up, held until the test lets them pass: the test
// drives the time of the start-up instead of waiting for it.
class HeldTimers {
 public:
  TMainForm::StartUpTimer Timer() {
    return [this](int ms, std::function<void()> then) { waiting_.push_back({ms, std::move(then)}); };
  }
  std::vector<int> Waiting() const {
    std::vector<int> waits;
    for (const Wait& wait : waiting_) waits.push_back(wait.ms);
    return waits;
  }
  // Lets every wait of `ms` milliseconds pass, in the order they were set.
  void Pass(int ms) {
    std::vector<Wait> passing;
    for (auto wait = waiting_.begin(); wait != waiting_.end();) {
      if (wait->ms == ms) {
        passing.push_back(std::move(*wait));
        wait = waiting_.erase(wait);
      } else {
        ++wait;
      }
    }
    for (Wait& wait : passing) wait.then();
  }

 private:
  struct Wait {
    int ms;
    std::function<void()> then;
  };
  std::vector<Wait> waiting_;
};

// A window as the program starts it: the real Qt front end (a batch run
// closes the window), a splash to remove, a command line and the pause.
class StartUpTest : public MainFormTest {
 protected:
  static constexpr int kPauseMs = 1500;  // as the program waits

  void Start(const std::vector<std::string>& arguments) {
    TMainForm::Setup setup = TestSetup();
    setup.frontEnd = nullptr;
    setup.startUpTimer = timers_.Timer();
    MakeForm(std::move(setup));
    form_->SetStartUp([this] { ++splashRemovals_; }, arguments, kPauseMs);
  }

  HeldTimers timers_;
  int splashRemovals_ = 0;
};

TEST_F(StartUpTest, TheCommandLineIsHandledOnceThePauseAfterTheFirstActivationHasPassed) {
  struct Case {
    const char* mode;
    bool windowStaysOpen;
    bool listRewritten;
  };
  const Case cases[] = {
      {"RECALC_SO", true, false},
      {"recalc", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    const std::string a = File("a.txt", "abc");
    const std::string original = DigestOf(a) + " * 01/01/20 00:00:00 : a.txt\r\n";
    const std::string list = File("list.md5", original);
    Start({"provendex", c.mode, list});

    ShowForm();  // the first activation
    EXPECT_EQ(timers_.Waiting(), (std::vector<int>{300, kPauseMs}));  // the fallback, then the pause
    EXPECT_EQ(splashRemovals_, 0);
    EXPECT_EQ(Doc().Count(), 0);
    EXPECT_TRUE(form_->Busy()) << "no command is taken before the command line";

    timers_.Pass(kPauseMs);
    EXPECT_EQ(splashRemovals_, 1);
    ASSERT_EQ(Doc().Count(), 1);
    EXPECT_EQ(LineAt(0).substr(0, 35), DigestOf(a) + " : ");  // re-digested: the marker cleared
    EXPECT_FALSE(form_->Busy());
    EXPECT_EQ(form_->isVisible(), c.windowStaysOpen);
    if (c.listRewritten) {
      EXPECT_EQ(ReadBytes(list), LineAt(0).substr(0, 55) + "a.txt\r\n");
    } else {
      EXPECT_EQ(ReadBytes(list), original);  // nothing is written in this mode
    }

    // Neither the fallback nor a later activation starts it again.
    timers_.Pass(300);
    form_->FormActivate();
    EXPECT_TRUE(timers_.Waiting().empty());
    EXPECT_EQ(splashRemovals_, 1);
    EXPECT_EQ(Doc().Count(), 1);
    form_.reset();
    splashRemovals_ = 0;
  }
}

// "--show-problems" first, as a notification's action starts the window:
// the rest of the command line as ever, shown through View > Show Only
// Problems. Anywhere else it is a file's name, as every argument is.
TEST_F(StartUpTest, ShowProblemsFirstShowsOnlyTheProblemsOfWhatTheCommandLineOpens) {
  struct Case {
    bool first;
    bool filtering;
    int lines;
  };
  const Case cases[] = {{true, true, 2}, {false, false, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    const std::string a = File("a.txt", "abc");
    const std::string recorded = DigestOf(File("b.txt", "recorded"));
    File("b.txt", "changed since");
    const std::string list = File("list.md5", DigestOf(a) + " : 01/01/20 00:00:00 : a.txt\r\n" + recorded +
                                                  " : 01/01/20 00:00:00 : b.txt\r\n");
    Start(c.first ? std::vector<std::string>{"provendex", "--show-problems", list}
                  : std::vector<std::string>{"provendex", list, "--show-problems"});
    ShowForm();
    timers_.Pass(kPauseMs);
    EXPECT_EQ(Doc().Count(), c.lines);
    EXPECT_EQ(form_->ViewShowOnlyProblemsMI->isChecked(), c.filtering);
    EXPECT_EQ(form_->ShownLines().Filtering(), c.filtering);
    if (c.filtering) {
      ASSERT_EQ(form_->Md5List->model()->rowCount(), 1);
      EXPECT_TRUE(LineAt(form_->ShownLines().SourceRow(0)).ends_with("b.txt")) << LineAt(form_->ShownLines().SourceRow(0));
    }
    EXPECT_TRUE(form_->isVisible());
    form_.reset();
  }
}

// Where the window system never activates the window, the start-up goes on
// after the fallback wait.
TEST_F(StartUpTest, WithoutAnActivationTheStartUpGoesOnAfterTheFallbackWait) {
  const std::string a = File("a.txt", "abc");
  Start({"provendex", "recalc_so", File("list.md5", DigestOf(a) + " : 01/01/20 00:00:00 : a.txt\r\n")});
  // Shown, as far as the window knows, and never activated: the offscreen
  // platform activates every window it shows, so the show is only told.
  QShowEvent shown;
  QCoreApplication::sendEvent(form_.get(), &shown);
  ASSERT_FALSE(form_->isActiveWindow());
  EXPECT_EQ(timers_.Waiting(), std::vector<int>{300});

  timers_.Pass(300);
  EXPECT_EQ(timers_.Waiting(), std::vector<int>{kPauseMs});
  EXPECT_EQ(splashRemovals_, 0);
  EXPECT_EQ(Doc().Count(), 0);

  timers_.Pass(kPauseMs);
  EXPECT_EQ(splashRemovals_, 1);
  EXPECT_EQ(Doc().Count(), 1);
}

// SIGTERM (a session ending, `kill`) closes the window as File > Exit does,
// and a list that was not saved stays as it was on disk.
TEST_F(MainFormTest, ATerminationSignalClosesTheWindow) {
  const std::string a = File("a.txt", "abc");
  const std::string original = DigestOf(a) + " * 01/01/20 00:00:00 : a.txt\r\n";
  const std::string list = File("list.md5", original);
  front_.filesToOpen = {list};
  form_->FileOpenMI->trigger();
  ASSERT_EQ(Doc().Count(), 1);
  ShowForm();
  provendex::TerminationSignals termination(form_.get());

  ASSERT_EQ(::raise(SIGTERM), 0);

  EXPECT_TRUE(QTest::qWaitFor([&] { return !form_->isVisible(); }, 5000));
  EXPECT_EQ(ReadBytes(list), original);
}

// --- The program, run whole ----------------------------------------------------------

class ProgramTest : public FilesTest {
 protected:
  void Start(QProcess& process, const QStringList& arguments) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(dir_.path());
    process.start(QStringLiteral(PROVENDEX_EXECUTABLE), arguments);
    ASSERT_TRUE(process.waitForStarted());
  }
};

TEST_F(ProgramTest, BatchRecalcRewritesTheListAndEnds) {
  const std::string a = File("data/a.txt", "abc");
  const std::string b = File("data/sub/b.txt", "recorded");
  const std::string recorded = DigestOf(b);
  File("data/sub/b.txt", "changed since");
  const std::string list = File("data/list.md5", DigestOf(a) + " * 01/01/20 00:00:00 : " + a + "\r\n" +
                                                    recorded + " : 01/01/20 00:00:00 : sub/b.txt\n" +
                                                    "# kept\n");
  QProcess process;
  Start(process, {"recalc", Q(list)});
  ASSERT_TRUE(process.waitForFinished(30000));
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process.exitCode(), 0);

  const std::string written = ReadBytes(list);
  ASSERT_EQ(std::count(written.begin(), written.end(), '\n'), 3) << written;
  std::vector<std::string> lines;
  std::string::size_type start = 0;
  for (std::string::size_type end; (end = written.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(written.substr(start, end - start));
  ASSERT_EQ(lines.size(), 3u) << written;
  EXPECT_EQ(lines[0].substr(0, 35), DigestOf(a) + " : ");  // marker cleared
  EXPECT_EQ(lines[0].substr(55), "a.txt");                  // relative to the list
  EXPECT_EQ(lines[1].substr(0, 35), DigestOf(PathOf("data/sub/b.txt")) + " : ");
  EXPECT_EQ(lines[1].substr(55), "sub/b.txt");
  EXPECT_EQ(lines[2], "# kept");
}


TEST_F(ProgramTest, VersionNeedsNoDisplay) {
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.remove("DISPLAY");
  environment.remove("WAYLAND_DISPLAY");
  environment.remove("QT_QPA_PLATFORM");
  process.setProcessEnvironment(environment);
  process.start(QStringLiteral(PROVENDEX_EXECUTABLE), {"--version"});
  ASSERT_TRUE(process.waitForFinished(10000));
  EXPECT_EQ(process.exitCode(), 0);
  EXPECT_EQ(process.readAllStandardOutput().toStdString(), "provendex " PROVENDEX_VERSION "\n");
}

}  // namespace
