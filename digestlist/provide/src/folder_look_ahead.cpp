#include "provendex/folder_look_ahead.h"

namespace provendex {

// The first files are announced as soon as they are found, and each batch
// after them as soon as it outnumbers those still waiting, so the provider
// has work from the start while batches grow to their full size.
void FolderLookAhead::FileFound(const std::string& path) {
  if (spare_.empty()) {
    unannounced_.push_back(path);
  } else {
    unannounced_.push_back(std::move(spare_.back()));
    spare_.pop_back();
    unannounced_.back().assign(path);
  }
  ++filesFound_;
  if (unannounced_.size() < kMostAnnouncedAtOnce && unannounced_.size() <= announcedFiles_) return;
  Announce();
  TakeDownTo(kLeast);
}

void FolderLookAhead::FolderNotListed(const std::string& path, int errorNumber) {
  unannouncedFolders_.push_back({unannounced_.size(), Found{path, errorNumber}});
}

void FolderLookAhead::Finish() {
  if (handlers_.stopped()) return;
  Announce();
  TakeDownTo(0);
}

void FolderLookAhead::Announce() {
  if (!unannounced_.empty()) handlers_.announce(unannounced_);
  // Each folder not listed goes back among the files, after those found before it.
  auto folder = unannouncedFolders_.begin();
  for (std::size_t file = 0; file <= unannounced_.size(); ++file) {
    for (; folder != unannouncedFolders_.end() && folder->first == file; ++folder)
      announced_.push_back(std::move(folder->second));
    if (file < unannounced_.size()) announced_.push_back(Found{std::move(unannounced_[file]), 0});
  }
  announcedFiles_ += unannounced_.size();
  unannounced_.clear();
  unannouncedFolders_.clear();
}

void FolderLookAhead::TakeDownTo(std::size_t filesLeft) {
  while (!announced_.empty() && !handlers_.stopped()) {
    if (announced_.front().errorNumber == 0) {
      if (announcedFiles_ <= filesLeft) return;
      --announcedFiles_;
    }
    // Out of the queue before it is taken: taking it may throw.
    Found found = std::move(announced_.front());
    announced_.pop_front();
    handlers_.take(found);
    // Its buffer will hold a path found later: a path costs no allocation of its own.
    if (found.errorNumber == 0) spare_.push_back(std::move(found.path));
  }
}

}  // namespace provendex
