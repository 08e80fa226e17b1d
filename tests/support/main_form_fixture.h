// The main window over a scripted front end, a fixed clock and recorded
// error boxes, with files in a temporary folder: the fixture the window's
// tests share, and the small helpers they read and write files with.
#pragma once

#include <gtest/gtest.h>

#include <QItemSelectionModel>
#include <QListView>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "digest_list_model.h"
#include "file_bytes.h"
#include "fixed_moment.h"
#include "main_form.h"
#include "provendex/file_digest.h"
#include "scripted_front_end.h"

namespace provendex::testing {

inline std::string DigestOf(const std::string& path) {
  std::string digest;
  EXPECT_TRUE(FileDigest(path, digest)) << path;
  return digest;
}

inline QString Q(const std::string& bytes) { return QString::fromStdString(bytes); }

// Files in a temporary folder of the test's own.
class FilesTest : public ::testing::Test {
 protected:
  // Names are bytes: a name need not be valid UTF-8.
  std::string PathOf(const std::string& name) const { return dir_.path().toStdString() + "/" + name; }

  std::string File(const std::string& name, const std::string& bytes) {
    const std::string path = PathOf(name);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    WriteBytes(path, bytes);
    return path;
  }

  QTemporaryDir dir_;
};

// A window over a scripted front end, with files in a temporary folder.
class MainFormTest : public FilesTest {
 protected:
  void SetUp() override { MakeForm(); }

  void MakeForm(std::size_t lineLimit = SIZE_MAX, DigestProvider* provider = nullptr) {
    MakeForm(TestSetup(lineLimit, provider));
  }

  void MakeForm(TMainForm::Setup setup) {
    form_.reset();
    errors_.clear();
    form_ = std::make_unique<TMainForm>(std::move(setup));
  }

  // The scripted front end, a fixed clock, errors recorded.
  TMainForm::Setup TestSetup(std::size_t lineLimit = SIZE_MAX, DigestProvider* provider = nullptr) {
    TMainForm::Setup setup;
    setup.frontEnd = &front_;
    setup.documentOptions.clock = [] { return FixedMoment(); };
    setup.documentOptions.timestampFormat = TimestampFormat{};
    setup.documentOptions.lineLimit = lineLimit;
    setup.errorBox = [this](const std::string& text, const std::string& caption) {
      errors_.push_back({"error", text, caption});
    };
    setup.ctrlKeyDown = [this] { return ctrlDown_; };
    setup.digestProvider = provider;
    return setup;
  }

  DigestDocument& Doc() { return form_->Document(); }

  std::string LineAt(int index) { return std::string(Doc().Line(index)); }

  std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    for (int i = 0; i < Doc().Count(); ++i) lines.push_back(LineAt(i));
    return lines;
  }

  std::vector<int> DocumentSelection() {
    std::vector<int> rows;
    for (int i = 0; i < Doc().Count(); ++i)
      if (Doc().Selected(i)) rows.push_back(i);
    return rows;
  }

  std::vector<int> ViewSelection() {
    std::vector<int> rows;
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

  void ShowForm() {
    form_->show();
    form_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
  }

  ScriptedFrontEnd front_;
  std::vector<ScriptedFrontEnd::Box> errors_;
  bool ctrlDown_ = false;
  std::unique_ptr<TMainForm> form_;
};

}  // namespace provendex::testing
