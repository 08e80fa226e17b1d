#include "provendex/list_diff.h"

#include <string_view>

#include "provendex/digest_document.h"
#include "provendex/long_path.h"
#include "provendex/path_rules.h"

namespace provendex {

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
  for (int index = 0; index < doc.Count(); ++index) {
    const std::string_view line = doc.Line(index);
    if (IsCommentLine(line)) continue;
    entries.push_back({WrittenPath(LinePath(line), folder, drive, rules), std::string(LineDigest(line))});
  }
  return true;
}

}  // namespace provendex
