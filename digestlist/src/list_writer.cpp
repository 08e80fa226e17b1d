// Writing the list out as a digest-list file, with each path written relative
// to the file's folder wherever it can be.

#include <string>
#include <string_view>

#include "file_replacement.h"
#include "provendex/digest_document.h"
#include "provendex/path_rules.h"

namespace provendex {
namespace {

// The save may have more to tell than success or failure: a backup left by
// an interrupted save, or why the list was left as it was.
void ShowNotice(DigestDocument& doc, FileReplacement& file) {
  const std::string notice = file.TakeNotice();
  if (!notice.empty()) doc.Front().InformationBox(notice, doc.ApplicationTitle());
}

}  // namespace

bool DigestDocument::SaveDigestList(const std::string& path, const std::string& basePath,
                                    bool clearMarkers) {
  // Before anything is opened: the batch mode clears the markers even when
  // the file then cannot be written.
  if (clearMarkers) ClearAllMarkers();

  const PathRules rules = options_.pathRules;
  const std::string& base = basePath.empty() ? path : basePath;
  const std::string baseFolder = DirectoryPart(base, rules);
  const std::string baseDrive = DrivePart(baseFolder, rules);

  FileReplacement file(path);
  const bool begun = file.Begin();
  ShowNotice(*this, file);
  if (!begun) return false;

  constexpr std::size_t kColumnsBeforePath = kPathColumn - 1;
  std::string text;
  for (int index = 0; index < Count(); ++index) {
    const std::string_view line = Line(index);
    text.clear();
    if (IsCommentLine(line)) {
      text.append(line);
    } else {
      text.append(line, 0, kColumnsBeforePath);
      text.append(WrittenPath(LinePath(line), baseFolder, baseDrive, rules));
    }
    text.append("\r\n");
    if (!file.Append(text)) return false;
  }
  const bool saved = file.Commit();
  ShowNotice(*this, file);
  return saved;
}

}  // namespace provendex
