#include "provendex/list_diff.h"

#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "provendex/digest_document.h"
#include "provendex/long_path.h"
#include "provendex/path_rules.h"

namespace provendex {

bool LoadListEntries(FrontEnd& frontEnd, const std::string& listPath, std::vector<ListEntry>& entries) {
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

ListDifference CompareLists(const std::vector<ListEntry>& oldList, const std::vector<ListEntry>& newList) {
  ListDifference difference;
  std::unordered_map<std::string_view, const ListEntry*> newByPath;
  newByPath.reserve(newList.size());
  for (const ListEntry& entry : newList) newByPath.emplace(entry.path, &entry);
  std::unordered_set<std::string_view> inOld;
  inOld.reserve(oldList.size());

  // The paths gone, by digest, in the old list's order, each taken once.
  struct Waiting {
    std::vector<const ListEntry*> entries;
    std::size_t next = 0;
  };
  std::unordered_map<std::string_view, Waiting> goneByDigest;
  std::vector<const ListEntry*> gone;
  for (const ListEntry& entry : oldList) {
    inOld.insert(entry.path);
    const auto found = newByPath.find(entry.path);
    if (found == newByPath.end()) {
      gone.push_back(&entry);
      if (entry.digest != kErrorText) goneByDigest[entry.digest].entries.push_back(&entry);
    } else if (found->second->digest == entry.digest) {
      ++difference.unchangedCount;
    } else {
      difference.changed.push_back(entry.path);
    }
  }

  std::unordered_set<const ListEntry*> pairedGone;
  for (const ListEntry& entry : newList) {
    if (inOld.contains(entry.path)) continue;
    const auto waiting = goneByDigest.find(entry.digest);
    if (waiting != goneByDigest.end() && waiting->second.next < waiting->second.entries.size()) {
      const ListEntry* from = waiting->second.entries[waiting->second.next++];
      pairedGone.insert(from);
      difference.moved.push_back({from->path, entry.path});
    } else {
      difference.added.push_back(entry.path);
    }
  }
  for (const ListEntry* entry : gone) {
    if (!pairedGone.contains(entry)) difference.removed.push_back(entry->path);
  }
  return difference;
}

}  // namespace provendex
