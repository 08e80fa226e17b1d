#include "provendex/list_diff.h"

#include <string_view>
#include <unordered_map>

#include "provendex/digest_document.h"
#include "provendex/long_path.h"
#include "provendex/path_rules.h"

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

}  // namespace provendex
