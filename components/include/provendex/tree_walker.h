// A folder walker that reports every file and folder below a start folder,
// depth first, in the order the directory listing delivers them.
#pragma once

#include <functional>
#include <string>

namespace provendex {

class TQelTreeWalker {
 public:
  // Sender, Path. Path is the entry's full path, never with a trailing "/".
  using PathEvent = std::function<void(TQelTreeWalker& sender, const std::string& path)>;
  // Sender, Path, and the errno value that says why the folder at Path could
  // not be listed (or not to its end).
  using FolderErrorEvent =
      std::function<void(TQelTreeWalker& sender, const std::string& path, int errorNumber)>;

  TQelTreeWalker() = default;

  const std::string& StartDir() const { return startDir_; }
  // Stores `value`, with "/" appended unless it is empty or already ends in "/".
  void SetStartDir(const std::string& value);

  bool Recurse() const { return recurse_; }
  void SetRecurse(bool value) { recurse_ = value; }

  bool Aborted() const { return aborted_; }
  // Asks the running walk to stop after the entry in hand.
  void Abort() { aborted_ = true; }

  // Walks from StartDir. False when StartDir is empty or some folder on the
  // way could not be listed; true otherwise, also after Abort. A folder that
  // cannot be listed is reported through OnFolderNotListed and the walk goes
  // on with the rest of the tree.
  bool Walk();

  PathEvent OnDirFound;
  PathEvent OnFileFound;
  PathEvent OnBeginRecurse;
  PathEvent OnEndRecurse;
  // A folder could not be listed, or its listing failed part-way: for the
  // start folder Path is StartDir without its trailing "/" (unless that is
  // all it holds); for a folder below it, OnDirFound and OnBeginRecurse have
  // come before, and OnEndRecurse follows.
  FolderErrorEvent OnFolderNotListed;

 private:
  // `path` is the folder to walk, ending in "/", and the buffer in which the
  // paths below it are built.
  bool DoWalk(std::string& path);
  void ReportNotListed(const std::string& path, int errorNumber);

  std::string startDir_;
  bool recurse_ = true;
  bool aborted_ = false;
};

}  // namespace provendex
