// The path rules over any bytes, under both rule sets: no crash, the parts of
// a path fit together, and a full path written into a list file reads back
// as the same full path.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "provendex/path_rules.h"

namespace {

using namespace provendex;
using namespace provendex::fuzz;

// A path that names the same file whatever folder a list is read from: one
// that begins with "/" under POSIX rules, with a drive or share followed by
// "\" under Windows rules.
bool IsFullPath(const std::string& path, PathRules rules) {
  if (rules == PathRules::Posix) return !path.empty() && path.front() == '/';
  const std::string drive = DrivePart(path, rules);
  return !drive.empty() && path.size() > drive.size() && path[drive.size()] == '\\';
}

void CheckParts(const std::string& path, PathRules rules) {
  const std::string directory = DirectoryPart(path, rules);
  const std::string fileName = FileNamePart(path, rules);
  ExpectEqual("directory part and file-name part make the path", path, directory + fileName);
  const std::string drive = DrivePart(path, rules);
  ExpectEqual("the drive part begins the path", drive, path.substr(0, drive.size()));
  if (rules == PathRules::Posix && !drive.empty()) Fail("a POSIX path has no drive part");
  const std::string extension = ExtensionPart(path, rules);
  if (!extension.empty()) {
    if (extension.front() != '.') Fail("an extension begins with a dot");
    ExpectEqual("the extension ends the file name", extension,
                fileName.substr(fileName.size() - std::min(fileName.size(), extension.size())));
  }
}

// What the writer and the reader do with one path: the writer takes the
// folder and drive of the list's path (its base), the reader the folder and
// drive of the path it reads the list from, which is the same path.
void CheckRoundTrip(const std::string& path, const std::string& listPath, PathRules rules) {
  if (!IsFullPath(path, rules)) return;
  const std::string baseFolder = DirectoryPart(listPath, rules);
  const std::string baseDrive = DrivePart(listPath, rules);

  const std::string written = WrittenPath(path, baseFolder, baseDrive, rules);
  if (written.empty()) {
    PrintEscaped("path", path);
    PrintEscaped("list", listPath);
    Fail("a written path is never empty (the reader skips a line without one)");
  }
  const std::string readBack =
      ResolveRecordedPath(written, DirectoryPart(listPath, rules), DrivePart(listPath, rules), rules);
  if (readBack != path) {
    PrintEscaped("list", listPath);
    PrintEscaped("written", written);
  }
  ExpectEqual("a full path written into a list reads back as itself", path, readBack);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const PathRules rules = input.ConsumeBool() ? PathRules::Windows : PathRules::Posix;
  const std::string listPath = input.ConsumeRandomLengthString(512);
  const std::string path = input.ConsumeRemainingBytesAsString();

  CheckParts(path, rules);
  CheckParts(listPath, rules);
  CheckRoundTrip(path, listPath, rules);
  return 0;
}
