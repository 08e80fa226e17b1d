// The drop target on its own (how it splits names, the order of its events,
// its settings) and drops on the main window: what a drop selects, a dropped
// digest-list file opened unless Ctrl is down, the exact bytes of each name.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QResizeEvent>
#include <QUrl>

#include <filesystem>
#include <string>
#include <vector>

#include "digest_list_model.h"
#include "main_form_fixture.h"
#include "qel_drop_file.h"

namespace {

using namespace provendex::testing;
using provendex::TMainForm;
using provendex::kErrorText;
namespace fs = std::filesystem;
using provendex::TQelDropFile;

// --- Drops ---------------------------------------------------------------------------

TEST_F(MainFormTest, DropOfThreeFilesSelectsWhatItProcessed) {
  // This line is digested and selected before the drop, so the test can tell whether the drop
  // replaces the old selection or only adds to it.
  const std::string before = File("before", "x");
  Doc().ProcessFile(before, "", false);
  SelectInView({0});
  const std::string a = File("a", "1"), b = File("b", "2");
  const std::string missing = PathOf("missing");

  // The missing name stands between two good ones, so a failure part way must not stop the names
  // after it.
  form_->DropFile->DropFiles({a, missing, b});

  ASSERT_EQ(Doc().Count(), 4);
  EXPECT_EQ(provendex::LinePath(LineAt(1)), a);
  // The error text fills the 32 columns where an MD5 digest would stand, so the failed name still
  // has a line of its own.
  EXPECT_EQ(LineAt(2).substr(0, 32), kErrorText);
  EXPECT_EQ(provendex::LinePath(LineAt(3)), b);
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
  // Only the extension decides, in either case of letters. The last row is digested like a plain
  // file because its extension counts from the first dot: "final.md5", not "md5".
  const Case cases[] = {
      {"list.md5", false, true},
      {"LIST.MD5", false, true},
      {"list.md5", true, false},
      {"report.final.md5", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.ctrl ? " with Ctrl" : ""));
    // Sets the fixture up afresh for each row; a line, current file or title left by the row
    // before would upset the checks below.
    SetUp();
    const std::string a = File("a.txt", "abc");
    const std::string list = File(c.name, DigestOf(a) + " * 01/01/20 00:00:00 : a.txt\r\n");
    ctrlDown_ = c.ctrl;

    form_->DropFile->DropFiles({list});

    ASSERT_EQ(Doc().Count(), 1);
    // Both outcomes give exactly one line, so the path tells them apart: a.txt, read from the list
    // and resolved against its folder, when the list was opened; the list file itself when it was
    // digested.
    EXPECT_EQ(provendex::LinePath(LineAt(0)), c.opened ? a : list);
    EXPECT_EQ(Doc().CurrentFile(), c.opened ? list : "");
    EXPECT_EQ(form_->windowTitle().toStdString(), c.opened ? std::string(c.name) + " - Provendex" : "Provendex");
    fs::remove(list);
  }
}

TEST_F(MainFormTest, ARealDropEventDeliversTheExactBytesOfEachName) {
  const std::string spaced = File("with blank.txt", "1");
  const std::string latin1 = File("caf\xE9.txt", "2");  // not valid UTF-8
  QMimeData data;
  // A QString cannot carry the lone byte E9: fromLocalFile would encode the letter as the two
  // UTF-8 bytes C3 A9, which name another file. The second URL is therefore built already
  // percent-encoded, with "/" exempted so that the folder separators stay.
  data.setUrls({QUrl::fromLocalFile(Q(spaced)),
                QUrl(QStringLiteral("file://") + QString::fromLatin1(QUrl::toPercentEncoding(dir_.path(), "/")) +
                     QStringLiteral("/caf%E9.txt"))});

  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(form_.get(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(form_.get(), &drop);
  EXPECT_TRUE(drop.isAccepted());
  QCoreApplication::processEvents();  // the names are reported once the drop has been let go

  ASSERT_EQ(Doc().Count(), 2);
  EXPECT_EQ(LineAt(0), DigestOf(spaced) + " : 12/15/26 01:52:44 : " + spaced);
  EXPECT_EQ(LineAt(1), DigestOf(latin1) + " : 12/15/26 01:52:44 : " + latin1);
  // Shown without harm, though not valid UTF-8.
  EXPECT_FALSE(form_->Model().data(form_->Model().index(1)).toString().isEmpty());
  fs::remove(latin1);  // QTemporaryDir cannot name it
}

// --- The drop target ---------------------------------------------------------------------

TEST(DropTargetTest, SplitsNamesAfterTheFirstDotOfTheFileName) {
  struct Case {
    const char* name;
    const char* fileName;
    const char* extension;
  };
  // The name is what follows the last slash, and the extension what follows the first dot in that
  // name. So "/x/archive.tar.gz" gives "tar.gz", while the dot in "/a.b/readme" belongs to a
  // folder and gives none. Without any slash both parts stay empty.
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
  // Counts only the events that the drop target lets through to the widget; a drag of files that
  // it takes for itself does not show up here.
  void dragEnterEvent(QDragEnterEvent* event) override {
    ++dragEnters;
    event->ignore();
  }
  void resizeEvent(QResizeEvent*) override { ++resizes; }
};

struct DropRecorder {
  std::vector<std::string> events;
  // The handlers keep a pointer to this recorder, so it must stay at its address for as long as
  // the drop target can raise events. Begin and end note FileCount() to show that the count is
  // already set before the first name and still holds after the last.
  void Attach(TQelDropFile& drop) {
    drop.OnBeginFileDrop = [this](TQelDropFile& sender) {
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

void SendDrop(QWidget* target, const QStringList& localFiles) {
  QMimeData data;
  QList<QUrl> urls;
  for (const QString& file : localFiles) urls.push_back(QUrl::fromLocalFile(file));
  data.setUrls(urls);
  // As the window system delivers a drop: it enters the target first.
  QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  // QApplication passes a drop on to the widget that accepted the enter before it. Without this
  // event the drop would reach nobody, and a widget whose acceptDrops() is false gets neither.
  QApplication::sendEvent(target, &enter);
  QDropEvent drop(QPointF(1, 1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  // The names are reported at the next turn of the event loop.
  QCoreApplication::processEvents();
}

// The drop event is accepted and returns before anything is reported: the
// window system tells the drag source the drop is done as soon as the event
// returns, so the source is never held while the dropped files are digested.
// The names are taken with the event: the drag data may be gone afterwards.
TEST(DropTargetTest, TheDropIsLetGoBeforeItsNamesAreReported) {
  CountingWidget owner;
  auto* drop = new TQelDropFile(&owner);
  DropRecorder recorder;
  recorder.Attach(*drop);
  {
    // The drag data and both events end with this block, before the event loop turns. A target
    // that kept a pointer to them instead of copying the names would read freed memory in
    // processEvents below.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/a/one.txt"))});
    QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&owner, &enter);
    QDropEvent dropEvent(QPointF(1, 1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&owner, &dropEvent);
    EXPECT_TRUE(dropEvent.isAccepted());
    EXPECT_TRUE(recorder.events.empty()) << "reported while the drop event was still being handled";
  }
  QCoreApplication::processEvents();
  EXPECT_EQ(recorder.events,
            (std::vector<std::string>{"begin 1", "drop /a/one.txt|one.txt|txt", "end 1"}));
}

TEST(DropTargetTest, ReportsBeginEachNameAndEndInOrder) {
  CountingWidget owner;
  auto* drop = new TQelDropFile(&owner);
  DropRecorder recorder;
  recorder.Attach(*drop);
  // The file name alone has 304 characters, more than the 255 bytes common file systems allow. No
  // such file can be there, so names must be reported whole without being looked up on disk.
  const std::string longName = "/tmp/" + std::string(300, 'n') + ".txt";

  SendDrop(&owner, {"/a/one.txt", "/b.c/two", Q(longName)});

  EXPECT_EQ(recorder.events, (std::vector<std::string>{"begin 3", "drop /a/one.txt|one.txt|txt",
                                                       "drop /b.c/two|two|",
                                                       "drop " + longName + "|" + longName.substr(5) + "|txt",
                                                       "end 3"}));
  // The count outlasts the end event and changes with the next drop; the empty one below sets it
  // to 0.
  EXPECT_EQ(drop->FileCount(), 3);

  // OnDropFile stays assigned, but an empty drop has no name to report, so nothing at all may be
  // recorded.
  drop->OnBeginFileDrop = nullptr;  // unassigned events are not raised
  drop->OnEndFileDrop = nullptr;
  recorder.events.clear();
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
  // Qt holds back the resize event of a widget that is not shown, so one is sent by hand. The
  // check asks for at least one in case resize() delivered its own.
  QResizeEvent resize(QSize(50, 40), QSize(10, 10));
  QApplication::sendEvent(&owner, &resize);
  EXPECT_GE(owner.resizes, 1);

  drop->SetEnabled(false);
  EXPECT_FALSE(owner.acceptDrops());
  // A drop made while disabled is lost, not kept for later: "/x/a" must not turn up once drops are
  // enabled again.
  SendDrop(&owner, {"/x/a"});
  drop->SetEnabled(true);
  SendDrop(&owner, {"/x/b"});

  drop->SetDropTarget(&other);
  EXPECT_EQ(drop->DropTarget(), &other);
  EXPECT_FALSE(owner.acceptDrops());
  SendDrop(&owner, {"/x/c"});
  SendDrop(&other, {"/x/d"});
  // Null does not switch drops off: the widget given to the constructor becomes the target again,
  // although DropTarget() returns null. Hence "/x/e" on owner is reported and "/x/f" on other is
  // not.
  drop->SetDropTarget(nullptr);
  EXPECT_EQ(drop->DropTarget(), nullptr);
  SendDrop(&owner, {"/x/e"});
  SendDrop(&other, {"/x/f"});

  std::vector<std::string> dropped;
  // Keeps the path of each drop event and leaves out begin and end: "drop /x/b|b|" gives the four
  // characters from position 5, "/x/b".
  for (const std::string& event : recorder.events)
    if (event.rfind("drop ", 0) == 0) dropped.push_back(event.substr(5, 4));
  EXPECT_EQ(dropped, (std::vector<std::string>{"/x/b", "/x/d", "/x/e"}));

  // An owner that is no widget leaves nothing to drop on, so EnableDrop() is false from the start.
  QObject notAWidget;
  TQelDropFile orphan(&notAWidget);
  EXPECT_FALSE(orphan.EnableDrop());
}

}  // namespace
