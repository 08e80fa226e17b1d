// What the document needs from the people and screens around it, in three
// parts, so that each front end implements only what it has:
//   PersonTeller  - the information box: every front end tells its person,
//                   if only on standard error;
//   WorkReporter  - what long work reports as it goes: every front end
//                   receives it, and shows what it can;
//   PersonAsker   - questions, the input box, the file dialogs and the main
//                   window's closing: only a front end with a window and a
//                   person before it has them.
// `FrontEnd` is what every front end is (the command-line tool, the
// benchmarks); `InteractiveFrontEnd` adds the asking (the window, the tests'
// scripted fake). A document without an asker answers its own questions:
// No to every question, Cancel to every dialog, and no window to close.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "provendex/list_layout.h"

namespace provendex {

// How far a piece of work (a folder, a list, the command line) has come.
struct WorkProgress {
  std::uint64_t filesDone = 0;
  std::uint64_t filesTotal = 0;  // 0 while the total is not known
  // A folder is still being walked: filesTotal counts only the files found so far.
  bool filesTotalGrowing = false;
  std::uint64_t bytesDone = 0;
  // The size of the files counted in filesTotal, when each was named before
  // the work began (files dropped or chosen, selected lines re-checked); 0
  // when it is not known (a folder walked, a list read).
  std::uint64_t bytesTotal = 0;
};

class PersonTeller {
 public:
  virtual ~PersonTeller() = default;

  // A modal box with `text` (a line feed starts a new line), `caption`, OK.
  // No default: nothing the document tells may go unseen.
  virtual void InformationBox(const std::string& text, const std::string& caption) = 0;
};

// A reporter overrides what it shows; the rest are ignored.
class WorkReporter {
 public:
  virtual ~WorkReporter() = default;

  // Work began, advanced by one file, or ended. A front end may show
  // progress here and let a person cancel (DigestDocument::RequestCancel).
  virtual void WorkStarted() {}
  virtual void WorkProgressed(const WorkProgress& /*progress*/) {}
  virtual void WorkFinished(bool /*cancelled*/) {}

  // A folder could not be listed, so no file below it is in the list;
  // `reason` is the system's text for the error. Told once per folder, while
  // the work goes on.
  virtual void FolderNotListed(const std::string& /*path*/, const std::string& /*reason*/) {}

  // A file exists but could not be read whole (no access, a read error, a
  // folder where the list records a file); its line holds the error text.
  // `reason` says why. Told once per file, while the work goes on.
  virtual void FileNotRead(const std::string& /*path*/, const std::string& /*reason*/) {}

  // Runs every pending window message once (repaints, commands, drops).
  // Without a window nothing is queued.
  virtual void ProcessPendingMessages() {}
};

class PersonAsker {
 public:
  virtual ~PersonAsker() = default;

  // A modal Yes/No box; true when Yes was pressed.
  virtual bool QuestionBox(const std::string& text, const std::string& caption,
                           bool questionIcon) = 0;
  // A modal box with one editable field holding `initialValue`, OK and Cancel.
  virtual void InputBox(const std::string& caption, const std::string& prompt,
                        const std::string& initialValue) = 0;
  // The open dialog ("Open digest list"); the chosen full path, or nothing.
  virtual std::optional<std::string> ChooseFileToOpen() = 0;
  // The save dialog ("Save digest list") offering `fileName`; the chosen full
  // path (overwrite already confirmed), or nothing.
  virtual std::optional<std::string> ChooseFileToSave(const std::string& fileName) = 0;
  // The layout of the file type chosen in the save dialog last accepted: the
  // program's own ("MD5 files"), or GNU for "md5sum list" (which keeps a BSD
  // tag list in its own form); nothing for a type that names no layout.
  virtual std::optional<ListLayout> ChosenSaveLayout() const { return std::nullopt; }
  // The kind of digest that file type names ("SHA-256 list", MD5 for the
  // others); nothing for a type that names none.
  virtual std::optional<DigestKind> ChosenSaveKind() const { return std::nullopt; }
  // A batch run has ended: the main window closes and the program ends.
  virtual void CloseMainWindow() = 0;
};

class FrontEnd : public PersonTeller, public WorkReporter {};

class InteractiveFrontEnd : public FrontEnd, public PersonAsker {};

}  // namespace provendex
