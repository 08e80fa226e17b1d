#include "provendex/tree_walker.h"

#include <dirent.h>

#include <cerrno>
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
  // One buffer for the whole walk, each entry's name written over the last
  // one's: a tree of many small files costs no allocation per entry. It is
  // local, so a handler that starts another walk of this walker leaves it alone.
  std::string path = startDir_;
  return DoWalk(path);
}

// `path` ends in "/" and is given back as it came. Every folder on the
// current branch keeps its listing open until the branch is done, as the
// order of events requires; the handle closes itself on every way out, a
// handler's exception included. A folder that cannot be listed is reported
// and the walk goes on with its parent's next entry: one locked folder must
// not hide the rest of the tree.
bool TQelTreeWalker::DoWalk(std::string& path) {
  DirHandle dir(opendir(path.c_str()));
  if (!dir) {
    ReportNotListed(path, errno);
    return false;
  }

  const std::size_t folderLength = path.size();
  bool listedAll = true;
  for (;;) {
    // readdir tells the end of a listing from a failure only through errno,
    // which the handlers of the previous entry may have left set.
    errno = 0;
    const dirent* entry = readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) {
        ReportNotListed(path, errno);
        listedAll = false;
      }
      break;
    }
    if (IsDotOrDotDot(entry->d_name)) continue;
    path.resize(folderLength);
    path += entry->d_name;
    switch (walker::KindOfEntry(path, entry->d_type)) {
      case walker::EntryKind::Folder:
        Raise(OnDirFound, *this, path);
        if (recurse_) {
          Raise(OnBeginRecurse, *this, path);
          path += '/';
          if (!DoWalk(path)) listedAll = false;
          path.pop_back();
          Raise(OnEndRecurse, *this, path);
        }
        break;
      case walker::EntryKind::File:
        Raise(OnFileFound, *this, path);
        break;
      case walker::EntryKind::LinkToFolder:
        break;
    }
    if (aborted_) break;
  }
  path.resize(folderLength);
  return listedAll;
}

// Reported without the trailing "/" that `path` carries, as every other path
// the walker reports; the root folder keeps its only character.
void TQelTreeWalker::ReportNotListed(const std::string& path, int errorNumber) {
  if (!OnFolderNotListed) return;
  const bool trailingSeparator = path.size() > 1 && path.back() == '/';
  OnFolderNotListed(*this, trailingSeparator ? path.substr(0, path.size() - 1) : path, errorNumber);
}

}  // namespace provendex
