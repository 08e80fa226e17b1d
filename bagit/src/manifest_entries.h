// One manifest's lines held compactly: each path's bytes and its digest's
// bytes (not its hexadecimal digits) side by side in one block, with a small
// index entry each, sorted by path. A manifest of millions of lines then
// takes less memory than its file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace provendex {

class ManifestEntries {
 public:
  explicit ManifestEntries(std::size_t digestSize) : digestSize_(digestSize) {}

  // Takes one path and its digest's bytes, from line `line` of the file.
  void Add(std::string_view path, std::string_view digestBytes, std::uint32_t line);
  // Sorts by path and drops every later line of a path listed before;
  // `repeated(path, line, sameDigest)` is told of each.
  void SortAndDropRepeats(const std::function<void(std::string_view, std::uint32_t, bool)>& repeated);

  std::size_t Size() const { return entries_.size(); }
  std::string_view Path(std::size_t i) const { return {arena_.data() + entries_[i].offset, entries_[i].pathLength}; }
  std::string_view Digest(std::size_t i) const {
    return {arena_.data() + entries_[i].offset + entries_[i].pathLength, digestSize_};
  }

 private:
  struct Entry {
    std::uint64_t offset;
    std::uint32_t pathLength;
    std::uint32_t line;
  };
  std::size_t digestSize_;
  std::string arena_;
  std::vector<Entry> entries_;
};

}  // namespace provendex
