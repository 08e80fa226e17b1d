// What one walk of a folder finds, held back a bounded number of files
// behind the walk: a provider that digests ahead is told of each file before
// its turn comes, and the walk that finds the files is the walk that writes
// their lines. However large the tree, no more than a few thousand paths are
// held at once.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace provendex {

class FolderLookAhead {
 public:
  // Everything the walk reports, in the order it reports it.
  struct Found {
    std::string path;
    int errorNumber = 0;  // 0: a file; else why the folder at `path` could not be listed
  };
  struct Handlers {
    // The files found since the last call, in order; called before any of
    // them is handed to `take`.
    std::function<void(const std::vector<std::string>& paths)> announce;
    // One thing found, in its turn.
    std::function<void(const Found& found)> take;
    // Whether the work was cancelled: nothing more is taken.
    std::function<bool()> stopped;
  };

  // Files announced and not yet taken: no fewer than kLeast while the walk
  // goes on, no more than kLeast + kMostAnnouncedAtOnce.
  static constexpr std::size_t kLeast = 4096;
  static constexpr std::size_t kMostAnnouncedAtOnce = 4096;

  explicit FolderLookAhead(Handlers handlers) : handlers_(std::move(handlers)) {}

  void FileFound(const std::string& path);
  void FolderNotListed(const std::string& path, int errorNumber);
  // The walk has ended: what is still held is announced and taken, unless
  // the work is stopped.
  void Finish();

  // Files found so far.
  std::size_t FilesFound() const { return filesFound_; }

 private:
  void Announce();
  // Takes the oldest things held until no more than `filesLeft` announced
  // files are held, or the work is stopped.
  void TakeDownTo(std::size_t filesLeft);

  Handlers handlers_;
  // Announced and not yet taken, folders that could not be listed among them.
  std::deque<Found> announced_;
  std::size_t announcedFiles_ = 0;
  // Found and not yet announced; the folders not listed among them wait in
  // `unannouncedFolders_`, each with the number of files found before it.
  std::vector<std::string> unannounced_;
  std::vector<std::pair<std::size_t, Found>> unannouncedFolders_;
  // Paths taken, whose buffers the next paths found are written into.
  std::vector<std::string> spare_;
  std::size_t filesFound_ = 0;
};

}  // namespace provendex
