// Whatever the writer writes reads back. A list is made from the input, saved
// with SaveDigestList and read back with OpenDigestFileLessProcessing: every
// line must come back whole and the same, in order (in an md5sum list, which
// records no timestamp or marker, its digest and path), and no other line may
// appear, unless the line is one a list file cannot hold (a line break, NUL
// or 0x1A in it, or longer than the longest line read back) and the save
// counted it as not stored. The first byte chooses the kind of list:
//  - even: the rest is a list file as found on disk (any byte, over-long
//    lines, NUL, 0x1A), read as it is; the list read is then saved and read
//    back, which also runs the reader over arbitrary bytes;
//  - odd: a list built from the rest: digest lines whose names are any bytes
//    a file name can hold, inside the list's folder or elsewhere, and comment
//    lines as the reader gives them.

#include <fuzzer/FuzzedDataProvider.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "provendex/digest_document.h"
#include "quiet_front_end.h"

namespace {

using namespace provendex;
using namespace provendex::fuzz;

constexpr int kMostLinesBuilt = 32;
constexpr std::size_t kLongestNameBuilt = 5000;

// One folder per fuzzing process for the list file, in memory where the
// system has /dev/shm, since every save syncs its file.
class Workspace {
 public:
  Workspace() {
    std::string pattern = (access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp");
    pattern += "/provendex-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) Fail("a folder for the list file can be made");
    folder_ = pattern + "/";
  }
  ~Workspace() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  const std::string& Folder() const { return folder_; }
  std::string ListPath() const { return folder_ + "list.md5"; }

 private:
  std::string folder_;
};

const Workspace& TheWorkspace() {
  static const Workspace workspace;
  return workspace;
}

// Taken once: reading the locale for every input would cost more than the input.
const DigestDocument::Options& DocumentOptions() {
  static const DigestDocument::Options options;
  return options;
}

std::vector<std::string> LinesOf(const DigestDocument& doc) {
  std::vector<std::string> lines;
  for (int i = 0; i < doc.Count(); ++i) lines.emplace_back(doc.Line(i));
  return lines;
}

std::string DigestText(FuzzedDataProvider& input, bool readable) {
  if (!readable) return std::string(kErrorText);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (int i = 0; i < 16; ++i) {
    const auto byte = input.ConsumeIntegral<std::uint8_t>();
    text += kHex[byte >> 4];
    text += kHex[byte & 15];
  }
  return text;
}

std::string TimestampText(FuzzedDataProvider& input) {
  static constexpr const char* kTexts[] = {"12/15/26 01:52:44", "15.12.26 00:00:00",
                                           "26-12-15 23:59:59", "15/12/26 01:52:44"};
  return kTexts[input.ConsumeIntegralInRange<int>(0, 3)];
}

// A comment line of any bytes but NUL, which ends a line's text on reading
// and so never stands inside one the reader gives.
std::string CommentText(FuzzedDataProvider& input) {
  std::string text = "#" + input.ConsumeRandomLengthString(kLongestNameBuilt);
  std::erase(text, '\0');
  return text;
}

// Whether a list file can hold the line: the writer leaves out, and counts,
// every line that a line feed, carriage return, 0x1A or NUL would split, cut
// or end on reading, and every line longer than the reader takes whole.
bool Storable(std::string_view line) {
  constexpr std::string_view kBreaking("\n\r\x1a\0", 4);
  return line.size() <= kLongestListLine && line.find_first_of(kBreaking) == std::string_view::npos;
}

bool IsLowerHexDigest(std::string_view digest) {
  return digest.size() == kDigestTextWidth &&
         digest.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// Whether the save may leave the line out. An md5sum list escapes line
// breaks in names, but holds no entry for a file that could not be read, no
// name with 0x1A or NUL, only 32 hexadecimal digits as a digest, and no line
// longer than the reader takes (an escaped name may be twice as long).
bool MayBeLeftOut(ListLayout layout, std::string_view line) {
  if (layout == ListLayout::Provendex || IsCommentLine(line)) return !Storable(line);
  const std::string_view path = LinePath(line);
  return LineDigest(line) == kErrorText || !IsLowerHexDigest(LineDigest(line)) ||
         path.find_first_of(std::string_view("\x1a\0", 2)) != std::string_view::npos ||
         kPathColumn + 2 * path.size() > kLongestListLine;
}

// Whether a line read back is the line saved. An md5sum list records neither
// a timestamp nor a change marker: the list file's time and ":" stand in.
bool ReadsBackAs(ListLayout layout, std::string_view saved, std::string_view got) {
  if (layout == ListLayout::Provendex || IsCommentLine(saved)) return saved == got;
  return !IsCommentLine(got) && LineDigest(saved) == LineDigest(got) && LinePath(saved) == LinePath(got);
}

void BuildList(DigestDocument& doc, FuzzedDataProvider& input, const std::string& folder) {
  for (int n = 0; n < kMostLinesBuilt && input.remaining_bytes() > 0; ++n) {
    const auto kind = input.ConsumeIntegral<std::uint8_t>();
    if (kind % 4 == 0) {
      doc.AddCommentLine(CommentText(input));
      continue;
    }
    std::string name = input.ConsumeRandomLengthString(kLongestNameBuilt);
    std::erase(name, '\0');  // the one byte no file name holds
    const std::string path = (kind % 4 == 1 ? "/" : folder) + name;
    const std::string digest = DigestText(input, (kind & 0x80) == 0);
    const std::string timestamp = TimestampText(input);
    doc.StoreEntry(path, timestamp, digest);
  }
}

void CheckSavedListReadsBack(DigestDocument& doc, QuietFrontEnd& front, const std::string& listPath) {
  const std::vector<std::string> lines = LinesOf(doc);
  // Saved, and so read back, in the layout the list was read in.
  const ListLayout layout = doc.CurrentListLayout();
  front.informationTexts.clear();
  const std::uint64_t notStoredBefore = doc.Report().linesNotStored;
  const bool saved = doc.SaveDigestList(listPath, "", false);
  const std::vector<std::string> told = front.informationTexts;
  const std::uint64_t notStored = doc.Report().linesNotStored - notStoredBefore;
  if (LinesOf(doc) != lines) Fail("saving leaves the list as it was");
  if (!saved) {
    if (told.empty()) Fail("a save that fails tells the person why");
    return;
  }

  QuietFrontEnd readerFront;
  DigestDocument readBack(readerFront, DocumentOptions());
  if (!readBack.OpenDigestFileLessProcessing(listPath)) Fail("a saved list can be opened");
  const std::vector<std::string> got = LinesOf(readBack);

  std::size_t next = 0;
  std::uint64_t leftOut = 0;
  for (const std::string& line : lines) {
    if (next < got.size() && ReadsBackAs(layout, line, got[next])) {
      ++next;
      continue;
    }
    if (MayBeLeftOut(layout, line)) {  // left out: the count and the box below tell it
      ++leftOut;
      continue;
    }
    std::fprintf(stderr, "line %zu of %zu read back\n", next, got.size());
    ExpectEqual("every line saved reads back whole and the same", line,
                next < got.size() ? got[next] : "(no further line)");
    Fail("every line saved reads back whole and the same");
  }
  if (next != got.size()) {
    PrintEscaped("unexpected line", got[next]);
    Fail("no line reads back that the list did not hold");
  }
  if (leftOut != notStored) Fail("every line left out is counted as not stored, and no other");
  if (leftOut > 0 && told.empty()) Fail("a save that leaves lines out tells the person");
}

void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) Fail("the list file can be written");
  if (size > 0 && std::fwrite(data, 1, size, file) != size) Fail("the list file can be written");
  std::fclose(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const Workspace& workspace = TheWorkspace();
  const std::string listPath = workspace.ListPath();
  std::remove(listPath.c_str());

  QuietFrontEnd front;
  DigestDocument doc(front, DocumentOptions());
  if (data[0] % 2 == 0) {
    WriteFile(listPath, data + 1, size - 1);
    // A list of another digest is refused, and the person told why.
    if (!doc.OpenDigestFileLessProcessing(listPath)) {
      if (front.informationTexts.empty()) Fail("a list file that is refused is said to be");
      return 0;
    }
  } else {
    FuzzedDataProvider input(data + 1, size - 1);
    BuildList(doc, input, workspace.Folder());
  }
  CheckSavedListReadsBack(doc, front, listPath);
  return 0;
}
