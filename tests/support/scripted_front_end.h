// A front end for tests: records every box and answers questions and dialogs
// from scripts set up beforehand, so no test waits on a person.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "provendex/front_end.h"
#include "provendex/unlisted_folders.h"

namespace provendex::testing {

// Stands in for the user: each box or dialog call is recorded first, then answered from a queue
// the test filled beforehand, and the test reads the records afterwards. A script that has run out
// answers No or cancelled instead of blocking.
class ScriptedFrontEnd : public InteractiveFrontEnd {
 public:
  struct Box {
    std::string kind;  // "information", "question", "input"
    std::string text;
    std::string caption;
  };

  void InformationBox(const std::string& text, const std::string& caption) override {
    boxes.push_back({"information", text, caption});
  }
  // Answers are used up in order: with `answers` holding true, false, three questions return true,
  // false, false. The box is recorded even when no answer is left.
  bool QuestionBox(const std::string& text, const std::string& caption, bool questionIcon) override {
    boxes.push_back({"question", text, caption});
    lastQuestionHadIcon = questionIcon;
    if (answers.empty()) return false;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
  }
  // Returns no text; the prompt is kept as the box's `text` and the initial value goes to
  // `inputValues`, one entry per input box.
  void InputBox(const std::string& caption, const std::string& prompt,
                const std::string& initialValue) override {
    boxes.push_back({"input", prompt, caption});
    inputValues.push_back(initialValue);
  }
  std::optional<std::string> ChooseFileToOpen() override { return Take(filesToOpen); }
  std::optional<std::string> ChooseFileToSave(const std::string& fileName) override {
    // Recorded before the script is consulted, so a cancelled save still shows which name was
    // offered.
    offeredSaveNames.push_back(fileName);
    return Take(filesToSave);
  }
  // Not a queue: the same layout is returned on each call until the test changes it.
  std::optional<ListLayout> ChosenSaveLayout() const override { return saveLayout; }
  void ProcessPendingMessages() override {
    ++pendingMessageRuns;
    // An empty std::function throws when called, hence the test. The count is raised first, so the
    // hook sees its own run included.
    if (onPendingMessages) onPendingMessages();
  }
  void CloseMainWindow() override { ++closeRequests; }
  void WorkStarted() override { ++workStarts; }
  void WorkProgressed(const WorkProgress& progress) override {
    // Stored before the hook runs, so the hook finds this report at the back of `progressSeen`.
    progressSeen.push_back(progress);
    if (onProgress) onProgress(progress);
  }
  void WorkFinished(bool cancelled) override { workEnds.push_back(cancelled); }
  void FolderNotListed(const std::string& path, const std::string& reason) override {
    foldersNotListed.push_back({path, reason});
  }
  void FileNotRead(const std::string& path, const std::string& reason) override {
    filesNotRead.push_back({path, reason});
  }

  // Scripts.
  std::deque<bool> answers;                                // question boxes, Yes = true
  // An explicit nullopt cancels one dialog ahead of later choices: nullopt, "a" cancels first,
  // then opens "a".
  std::deque<std::optional<std::string>> filesToOpen;      // nullopt = cancelled
  std::deque<std::optional<std::string>> filesToSave;
  std::optional<ListLayout> saveLayout;  // the save dialog's file type
  std::function<void()> onPendingMessages;
  std::function<void(const WorkProgress&)> onProgress;

  // Records.
  std::vector<Box> boxes;
  std::vector<std::pair<std::string, std::string>> filesNotRead;  // path, reason
  std::vector<std::string> inputValues;
  std::vector<std::string> offeredSaveNames;
  bool lastQuestionHadIcon = false;
  int pendingMessageRuns = 0;
  int closeRequests = 0;
  int workStarts = 0;
  std::vector<WorkProgress> progressSeen;
  std::vector<bool> workEnds;  // one per piece of work: true when cancelled
  std::vector<UnlistedFolder> foldersNotListed;

 private:
  static std::optional<std::string> Take(std::deque<std::optional<std::string>>& queue) {
    if (queue.empty()) return std::nullopt;
    // Copied before the pop, which destroys the front element.
    auto value = queue.front();
    queue.pop_front();
    return value;
  }
};

}  // namespace provendex::testing
