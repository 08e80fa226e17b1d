#include "provendex/list_diff.h"

#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "provendex/digest_document.h"
#include "provendex/long_path.h"
#include "provendex/path_rules.h"

namespace provendex {

bool LoadListedFiles(FrontEnd& frontEnd, const std::string& listPath, std::vector<ListedFile>& entries) {
  // Read through its absolute path, so that every path comes out below the
  // list's folder however the list was named.
  std::string absolute = listPath;
  ToLongPathName(absolute);
  DigestDocument doc(frontEnd);
  if (!doc.OpenDigestFileLessProcessing(absolute)) return false;
  const PathRules rules = doc.Settings().pathRules;
  const std::string folder = DirectoryPart(absolute, rules);
  const std::string drive = DrivePart(absolute, rules);
  entries.clear();
  entries.reserve(static_cast<std::size_t>(doc.Count()));
  for (int index = 0; index < doc.Count(); ++index) {
    const std::string_view line = doc.Line(index);
    if (IsCommentLine(line)) continue;
    entries.push_back({WrittenPath(LinePath(line), folder, drive, rules), std::string(LineDigest(line))});
  }
  return true;
}

ListDifference CompareLists(const std::vector<ListedFile>& oldList, const std::vector<ListedFile>& newList) {
  ListDifference difference;
  // One map, of the old paths; each new path is looked up once.
  std::unordered_map<std::string_view, std::size_t> oldIndexByPath;
  oldIndexByPath.reserve(oldList.size());
  for (std::size_t i = 0; i < oldList.size(); ++i) oldIndexByPath.emplace(oldList[i].path, i);
  constexpr std::size_t kNone = SIZE_MAX;
  std::vector<std::size_t> newIndexOfOld(oldList.size(), kNone);
  std::vector<bool> newHasOld(newList.size(), false);
  for (std::size_t j = 0; j < newList.size(); ++j) {
    const auto found = oldIndexByPath.find(newList[j].path);
    if (found == oldIndexByPath.end()) continue;
    newIndexOfOld[found->second] = j;
    newHasOld[j] = true;
  }

  // The paths gone, by digest, in the old list's order, each taken once.
  struct Waiting {
    std::vector<std::size_t> oldIndexes;
    std::size_t next = 0;
  };
  std::unordered_map<std::string_view, Waiting> goneByDigest;
  for (std::size_t i = 0; i < oldList.size(); ++i) {
    const ListedFile& entry = oldList[i];
    const std::size_t j = newIndexOfOld[i];
    if (j == kNone) {
      if (entry.digest != kErrorText) goneByDigest[entry.digest].oldIndexes.push_back(i);
    } else if (newList[j].digest == entry.digest) {
      ++difference.unchangedCount;
    } else {
      difference.changed.push_back(entry.path);
    }
  }

  std::vector<bool> oldMoved(oldList.size(), false);
  for (std::size_t j = 0; j < newList.size(); ++j) {
    if (newHasOld[j]) continue;
    const ListedFile& entry = newList[j];
    const auto waiting = goneByDigest.find(entry.digest);
    if (waiting != goneByDigest.end() && waiting->second.next < waiting->second.oldIndexes.size()) {
      const std::size_t from = waiting->second.oldIndexes[waiting->second.next++];
      oldMoved[from] = true;
      difference.moved.push_back({oldList[from].path, entry.path});
    } else {
      difference.added.push_back(entry.path);
    }
  }
  for (std::size_t i = 0; i < oldList.size(); ++i) {
    if (newIndexOfOld[i] == kNone && !oldMoved[i]) difference.removed.push_back(oldList[i].path);
  }
  return difference;
}

}  // namespace provendex
