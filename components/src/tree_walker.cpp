#include "provendex/tree_walker.h"

#include <dirent.h>

#include <memory>

#include "entry_kind.h"

namespace provendex {

namespace {

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

bool IsDotOrDotDot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

void Raise(const TQelTreeWalker::PathEvent& event, TQelTreeWalker& sender, const std::string& path) {
  if (event) event(sender, path);
}

}  // namespace

void TQelTreeWalker::SetStartDir(const std::string& value) {
  startDir_ = value;
  if (!startDir_.empty() && startDir_.back() != '/') startDir_ += '/';
}

bool TQelTreeWalker::Walk() {
  aborted_ = false;
  if (startDir_.empty()) return false;
  return DoWalk(startDir_);
}

// `path` ends in "/". Every folder on the current branch keeps its listing
// open until the branch is done, as the order of events requires; the handle
// closes itself on every way out, a handler's exception included.
bool TQelTreeWalker::DoWalk(const std::string& path) {
  DirHandle dir(opendir(path.c_str()));
  if (!dir) return false;

  // A read error in the middle of a listing ends that listing like its last
  // entry would: what was listed so far has been reported.
  while (const dirent* entry = readdir(dir.get())) {
    if (IsDotOrDotDot(entry->d_name)) continue;
    std::string fullPath = path + entry->d_name;
    switch (walker::KindOfEntry(fullPath, entry->d_type)) {
      case walker::EntryKind::Folder:
        Raise(OnDirFound, *this, fullPath);
        if (recurse_) {
          Raise(OnBeginRecurse, *this, fullPath);
          if (!DoWalk(fullPath + '/')) return false;
          Raise(OnEndRecurse, *this, fullPath);
        }
        break;
      case walker::EntryKind::File:
        Raise(OnFileFound, *this, fullPath);
        break;
      case walker::EntryKind::LinkToFolder:
        break;
    }
    if (aborted_) break;
  }
  return true;
}

}  // namespace provendex
