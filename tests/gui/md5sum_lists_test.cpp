// md5sum lists in the window: Save As offers the md5sum list type beside the
// program's own, starts on the type of the list in hand, and the type chosen
// is the layout written. Offscreen, over the real Qt dialogs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "fixed_moment.h"
#include "main_form.h"

namespace {

using provendex::ListLayout;
using provendex::TMainForm;

const std::string kAbcDigest = "900150983cd24fb0d6963f7d28e17f72";

// Answers the modal save dialog once it is shown: records the file types it
// offers and the one it starts on, chooses `type` and the file `path`.
class SaveDialogAnswer {
 public:
  SaveDialogAnswer(QString type, QString path) {
    QObject::connect(&timer_, &QTimer::timeout, [this, type, path] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (answered_ || !dialog || !dialog->isVisible()) return;
      answered_ = true;
      offered = dialog->nameFilters();
      startedOn = dialog->selectedNameFilter();
      dialog->selectNameFilter(type);
      dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
      QMetaObject::invokeMethod(dialog, "accept");
    });
    timer_.start(10);
  }
  QStringList offered;
  QString startedOn;

 private:
  bool answered_ = false;
  QTimer timer_;
};

// Closes the next message box shown, keeping its text.
class MessageBoxAnswer {
 public:
  MessageBoxAnswer() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || !box->isVisible()) return;
      text = box->text().toStdString();
      box->button(QMessageBox::Ok)->click();
    });
    timer_.start(10);
  }
  std::string text;

 private:
  QTimer timer_;
};

class Md5sumListsWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TMainForm::Setup setup;
    setup.documentOptions.clock = [] { return provendex::testing::FixedMoment(); };
    setup.documentOptions.timestampFormat = provendex::TimestampFormat{};
    setup.ctrlKeyDown = [] { return false; };
    form_ = std::make_unique<TMainForm>(std::move(setup));
    form_->show();
  }

  std::string File(const std::string& name, const std::string& bytes) {
    const std::string path = dir_.path().toStdString() + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  static std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  QTemporaryDir dir_;
  std::unique_ptr<TMainForm> form_;
};

TEST_F(Md5sumListsWindowTest, SaveAsOffersTheMd5sumTypeAndWritesTheTypeChosen) {
  File("a", "abc");
  const std::string gnu = File("gnu.md5", kAbcDigest + "  a\n");
  form_->Document().OpenDigestFileLessProcessing(gnu);

  // A GNU list in hand: the dialog starts on its type; the program's own is
  // chosen, and written.
  const std::string own = dir_.path().toStdString() + "/own.md5";
  {
    SaveDialogAnswer answer(QStringLiteral("MD5 files (*.md5)"), QString::fromStdString(own));
    form_->SavetofileMIClick();
    EXPECT_EQ(answer.offered, (QStringList{"MD5 files (*.md5)", "md5sum list (*.md5)", "SHA-256 list (*.sha256)",
                                           "SHA-512 list (*.sha512)", "All files (*)"}));
    EXPECT_EQ(answer.startedOn, "md5sum list (*.md5)");
  }
  // The time shown is the GNU list file's own: its layout records none.
  const std::string written = Bytes(own);
  EXPECT_TRUE(written.starts_with(kAbcDigest + " : ")) << written;
  EXPECT_TRUE(written.ends_with(" : a\r\n")) << written;
  EXPECT_EQ(written.size(), kAbcDigest.size() + 3 + 17 + 3 + 1 + 2) << written;
  EXPECT_EQ(form_->Document().CurrentListLayout(), ListLayout::Provendex);

  // Now the program's own list is in hand: the dialog starts on its type;
  // the md5sum type is chosen, and written.
  const std::string back = dir_.path().toStdString() + "/back.md5";
  {
    SaveDialogAnswer answer(QStringLiteral("md5sum list (*.md5)"), QString::fromStdString(back));
    form_->SavetofileMIClick();
    EXPECT_EQ(answer.startedOn, "MD5 files (*.md5)");
  }
  EXPECT_EQ(Bytes(back), kAbcDigest + "  a\n");
  EXPECT_EQ(form_->Document().CurrentFile(), back);
  EXPECT_EQ(form_->Document().StatusText(), "Saved : " + back);
}

TEST_F(Md5sumListsWindowTest, ASha256ListIsSavedAsItsOwnKindAndNeverAsAnother) {
  File("a", "abc");
  const std::string sha256 = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
  const std::string list = File("SHA256SUMS", sha256 + "  a\n");
  form_->Document().OpenDigestFileLessProcessing(list);

  // Saved as an MD5 type, it would need every file digested again: refused,
  // nothing written, the list in hand unchanged.
  for (const QString type : {QStringLiteral("md5sum list (*.md5)"), QStringLiteral("SHA-512 list (*.sha512)")}) {
    SCOPED_TRACE(type.toStdString());
    const std::string other = dir_.path().toStdString() + "/other";
    MessageBoxAnswer box;
    {
      SaveDialogAnswer answer(type, QString::fromStdString(other));
      form_->SavetofileMIClick();
      EXPECT_EQ(answer.startedOn, "SHA-256 list (*.sha256)");
    }
    EXPECT_NE(box.text.find("holds SHA-256 digests and cannot be saved"), std::string::npos) << box.text;
    EXPECT_FALSE(std::filesystem::exists(other));
    EXPECT_FALSE(std::filesystem::exists(other + ".md5"));
    EXPECT_EQ(form_->Document().CurrentFile(), list);
  }
  // As a SHA-256 list it is written as sha256sum writes it.
  const std::string copy = dir_.path().toStdString() + "/copy.sha256";
  {
    SaveDialogAnswer answer(QStringLiteral("SHA-256 list (*.sha256)"), QString::fromStdString(copy));
    form_->SavetofileMIClick();
  }
  EXPECT_EQ(Bytes(copy), sha256 + "  a\n");
  EXPECT_EQ(form_->Document().CurrentFile(), copy);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
