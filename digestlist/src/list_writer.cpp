// Writing the list out as a digest-list file, with each path written relative
// to the file's folder wherever it can be.

#include <string>
#include <string_view>
#include <vector>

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

// Whether a written line reads back as itself. A line feed or carriage
// return would split or change it, 0x1A would end the file there and a NUL
// would cut it short; a longer line would not be read at all. Every byte is
// looked at without branching, which the compiler vectorises.
bool Storable(std::string_view line) {
  if (line.size() > kLongestListLine) return false;
  bool special = false;
  for (const char c : line) special |= c == '\n' || c == '\r' || c == '\x1A' || c == '\0';
  return !special;
}

// A line as the person sees it in a message: control bytes spelled out, a
// very long one cut short.
std::string Shown(std::string_view line) {
  constexpr std::size_t kLongestShown = 200;
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown;
  for (const char c : line.substr(0, kLongestShown)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\n') {
      shown += "\\n";
    } else if (byte == '\r') {
      shown += "\\r";
    } else if (byte < 0x20 || byte == 0x7F) {
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 0xF];
    } else {
      shown += c;
    }
  }
  if (line.size() > kLongestShown) shown += "...";
  return shown;
}

// What the person is told about the lines a save left out: how many, the
// first few (the path of a digest line, a comment whole), and why.
std::string NotStoredText(const std::string& path, const std::vector<std::string>& shown, std::uint64_t count) {
  std::string text = path + ": " + std::to_string(count) +
                     (count == 1 ? " line was not stored, as a list file cannot hold it:"
                                 : " lines were not stored, as a list file cannot hold them:");
  for (const std::string& line : shown) text += "\n" + line;
  if (count > shown.size()) text += "\nand " + std::to_string(count - shown.size()) + " more";
  return text + "\nA name in a list file may not hold a line feed, a carriage return or the byte 0x1A, "
                "and a line may not be longer than " + std::to_string(kLongestListLine) + " characters.";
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
  // The drive of the list's own path, as the reader takes it: for a list
  // directly below a server name ("\\srv\x.md5") that of its folder would
  // differ, and a path written against it would read back as another.
  const std::string baseDrive = DrivePart(base, rules);

  FileReplacement file(path);
  const bool begun = file.Begin();
  ShowNotice(*this, file);
  if (!begun) return false;

  constexpr std::size_t kColumnsBeforePath = kPathColumn - 1;
  constexpr std::size_t kLinesShown = 5;
  std::uint64_t notStored = 0;
  std::vector<std::string> notStoredShown;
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
    if (!Storable(text)) {
      if (notStoredShown.size() < kLinesShown) {
        notStoredShown.push_back(Shown(IsCommentLine(line) ? line : LinePath(line)));
      }
      ++notStored;
      continue;
    }
    text.append("\r\n");
    if (!file.Append(text)) return false;
  }
  const bool saved = file.Commit();
  ShowNotice(*this, file);
  if (!saved) return false;
  if (notStored > 0) {
    report_.linesNotStored += notStored;
    frontEnd_.InformationBox(NotStoredText(path, notStoredShown, notStored), applicationTitle_);
  }
  return true;
}

}  // namespace provendex
