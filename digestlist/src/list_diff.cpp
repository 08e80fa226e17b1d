#include "provendex/list_diff.h"

#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "provendex/digest_document.h"
#include "provendex/long_path.h"
#include "provendex/path_rules.h"
#include "text_hash.h"

namespace provendex {

namespace {

// One form for the names that are one path in the list's folder: "./x" and
// "x", "s//a" and "s/a". "." parts and repeated separators go; ".." stays,
// as "s/.." goes back through a link where "s" is one, which no list shows.
// Windows rules keep the path as it is: there "\\server" begins a share.
std::string OneFormOf(std::string path, PathRules rules) {
  if (rules != PathRules::Posix) return path;
  std::string form;
  form.reserve(path.size());
  if (path.starts_with('/')) form.push_back('/');
  std::size_t at = 0;
  while (at < path.size()) {
    std::size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    const std::string_view part = std::string_view(path).substr(at, end - at);
    if (!part.empty() && part != ".") {
      if (!form.empty() && form.back() != '/') form.push_back('/');
      form.append(part);
    }
    at = end + 1;
  }
  // "." or "/" alone names a folder, not a file: nothing to make one of.
  return form.empty() || form == "/" ? path : form;
}

// Later entries for a path replace earlier ones, as reading a list does;
// only needed where two names became one form.
void KeepLastEntryOfEachPath(std::vector<ListedFile>& entries) {
  // The keys view the paths in `kept`, which never grows past its reserve.
  std::vector<ListedFile> kept;
  kept.reserve(entries.size());
  std::unordered_map<std::string_view, std::size_t> firstAt;
  firstAt.reserve(entries.size());
  for (ListedFile& entry : entries) {
    if (const auto found = firstAt.find(entry.path); found != firstAt.end()) {
      kept[found->second].digest = std::move(entry.digest);
      continue;
    }
    kept.push_back(std::move(entry));
    firstAt.emplace(kept.back().path, kept.size() - 1);
  }
  entries = std::move(kept);
}

}  // namespace

bool LoadListedFiles(FrontEnd& frontEnd, const std::string& listPath, std::vector<ListedFile>& entries) {
  ListUnderstanding understanding;
  return LoadListedFiles(frontEnd, listPath, entries, understanding);
}

bool LoadListedFiles(FrontEnd& frontEnd, const std::string& listPath, std::vector<ListedFile>& entries,
                     ListUnderstanding& understanding) {
  // Read through its absolute path, so that every path comes out below the
  // list's folder however the list was named.
  std::string absolute = listPath;
  ToLongPathName(absolute);
  DigestDocument doc(frontEnd);
  if (!doc.OpenDigestFileLessProcessing(absolute)) return false;
  understanding = UnderstandingOf(doc);
  const PathRules rules = doc.Settings().pathRules;
  const std::string folder = DirectoryPart(absolute, rules);
  const std::string drive = DrivePart(absolute, rules);
  entries.clear();
  entries.reserve(static_cast<std::size_t>(doc.Count()));
  bool reshaped = false;
  for (int index = 0; index < doc.Count(); ++index) {
    const std::string_view line = doc.Line(index);
    if (IsCommentLine(line)) continue;
    std::string written = WrittenPath(LinePath(line), folder, drive, rules);
    std::string form = OneFormOf(written, rules);
    reshaped = reshaped || form != written;
    entries.push_back({std::move(form), std::string(LineDigest(line))});
  }
  if (reshaped) KeepLastEntryOfEachPath(entries);
  return true;
}

namespace {

// The old list's entries by path: open addressing over one array that holds
// each entry's index beside its path's hash, so that a probe compares paths
// only when the hashes agree; far faster for a million lookups than the
// nodes of a std::unordered_map.
class PathTable {
 public:
  static constexpr std::size_t kNone = SIZE_MAX;

  explicit PathTable(const std::vector<ListedFile>& files) : files_(files) {
    std::size_t capacity = 16;
    while (capacity < files.size() * 2) capacity *= 2;
    slots_.assign(capacity, Slot{});
    for (std::size_t i = 0; i < files.size(); ++i) {
      const std::size_t hash = Hash(files[i].path);
      Slot& slot = slots_[SlotOf(files[i].path, hash)];
      // A path listed twice keeps its first entry (the loader gives none).
      if (slot.index == kNone) slot = {hash, i};
    }
  }

  // The index of the entry with `path`, or kNone.
  std::size_t Find(std::string_view path) const { return slots_[SlotOf(path, Hash(path))].index; }

 private:
  struct Slot {
    std::size_t hash = 0;
    std::size_t index = kNone;
  };

  static std::size_t Hash(std::string_view path) { return TextHash(path); }

  // The slot that holds `path`, or the empty slot where it would go.
  std::size_t SlotOf(std::string_view path, std::size_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = hash & mask;
    for (;; at = (at + 1) & mask) {
      const Slot& slot = slots_[at];
      if (slot.index == kNone || (slot.hash == hash && files_[slot.index].path == path)) return at;
    }
  }

  const std::vector<ListedFile>& files_;
  std::vector<Slot> slots_;
};

}  // namespace

ListDifference CompareLists(const std::vector<ListedFile>& oldList, const std::vector<ListedFile>& newList) {
  ListDifference difference;
  // One table, of the old paths; each new path is looked up once.
  const PathTable oldByPath(oldList);
  constexpr std::size_t kNone = PathTable::kNone;
  std::vector<std::size_t> newIndexOfOld(oldList.size(), kNone);
  std::vector<bool> newHasOld(newList.size(), false);
  for (std::size_t j = 0; j < newList.size(); ++j) {
    const std::size_t i = oldByPath.Find(newList[j].path);
    if (i == kNone) continue;
    newIndexOfOld[i] = j;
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
