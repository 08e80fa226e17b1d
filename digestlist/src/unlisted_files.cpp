#include "provendex/unlisted_files.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "provendex/tree_walker.h"

namespace provendex {
namespace {

// Why a folder the walker could not list fails; asked again, since the
// walker says only that it failed.
std::string WhyNotListed(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return std::strerror(errno);
  ::closedir(dir);
  return "the listing failed";
}

std::string WithoutTrailingSlash(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

}  // namespace

void ReportUnlistedFiles(DigestDocument& doc, const std::string& folder, const std::string& listPath,
                         CheckReport& report) {
  std::vector<std::string> unlisted;
  std::vector<std::string> folders{WithoutTrailingSlash(folder)};
  // One folder at a time, so that one that cannot be listed is passed over
  // and the others are still walked.
  TQelTreeWalker walker;
  walker.SetRecurse(false);
  walker.OnDirFound = [&folders](TQelTreeWalker&, const std::string& path) { folders.push_back(path); };
  walker.OnFileFound = [&](TQelTreeWalker&, const std::string& path) {
    if (path != listPath && path != doc.HeldLockFile() && doc.FindEntry(path) == -1) unlisted.push_back(path);
  };
  while (!folders.empty()) {
    const std::string next = std::move(folders.back());
    folders.pop_back();
    walker.SetStartDir(next);
    if (!walker.Walk()) report.NoteUnlistedFolder(next, WhyNotListed(next));
  }
  std::sort(unlisted.begin(), unlisted.end());
  for (std::string& path : unlisted) report.Note(CheckOutcome::New, std::move(path));
}

}  // namespace provendex
