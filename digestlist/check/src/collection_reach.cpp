#include "provendex/collection_reach.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string_view>

namespace provendex {

namespace {

// The folder part of `path`, up to its last "/" (kept).
std::string_view FolderOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
}

// The longest folder, ending in "/", that both folders begin with.
std::string_view CommonFolder(std::string_view a, std::string_view b) {
  std::size_t same = 0;
  while (same < a.size() && same < b.size() && a[same] == b[same]) ++same;
  return FolderOf(a.substr(0, same + (same < a.size() && a[same] == '/' ? 1 : 0)));
}

// Whether the folder holds no entry but "." and "..". A folder that cannot
// be opened is taken as not empty: it is there, and the files' own
// findings say more than a guess would.
bool IsEmptyFolder(const std::string& folder) {
  DIR* stream = ::opendir(folder.c_str());
  if (stream == nullptr) return false;
  bool empty = true;
  while (const dirent* entry = ::readdir(stream)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") {
      empty = false;
      break;
    }
  }
  ::closedir(stream);
  return empty;
}

}  // namespace

std::optional<std::string> UnreachableCollectionFolder(const CheckReport& report, const std::string& namesFolder) {
  return UnreachableCollectionFolder(report, namesFolder, CheckReportMark{});
}

CheckReportMark MarkOf(const CheckReport& report) {
  return {report.findings.size(), report.FilesChecked(), report.missing};
}

std::string UnreachableCollectionText(const std::string& list, const std::string& folder) {
  return list + ": the collection at " + folder + " could not be reached (is the disk mounted?)";
}

std::optional<std::string> UnreachableCollectionFolder(const CheckReport& report, const std::string& namesFolder,
                                                       const CheckReportMark& mark) {
  // A mark of another report, or of one started afresh since, says nothing.
  if (mark.findings > report.findings.size() || mark.missing > report.missing ||
      mark.filesChecked > report.FilesChecked()) {
    return std::nullopt;
  }
  const std::uint64_t missing = report.missing - mark.missing;
  if (missing == 0 || missing != report.FilesChecked() - mark.filesChecked) return std::nullopt;
  // A copy: each finding read is made afresh, and gone with the next.
  std::string common;
  bool first = true;
  for (std::size_t index = mark.findings; index < report.findings.size(); ++index) {
    const CheckFinding finding = report.findings[index];
    if (finding.outcome != CheckOutcome::Missing) continue;
    common = std::string(first ? FolderOf(finding.path) : CommonFolder(common, finding.path));
    first = false;
  }
  // The root folder is always there; a relative path says nothing.
  if (common.size() <= 1 || common.front() != '/') return std::nullopt;
  const std::string folder(common.substr(0, common.size() - 1));
  struct stat info {};
  const bool absent = ::stat(folder.c_str(), &info) != 0;
  if (absent ? errno != ENOENT && errno != ENOTDIR : !S_ISDIR(info.st_mode) || !IsEmptyFolder(folder)) {
    return std::nullopt;
  }
  // Named as a person finds it: "lists/../disk" is "disk".
  std::string named = std::filesystem::path(folder).lexically_normal().string();
  if (named.size() > 1 && named.back() == '/') named.pop_back();
  if (absent) {
    std::string names = std::filesystem::path(namesFolder).lexically_normal().string();
    if (!names.empty() && names.back() != '/') names += '/';
    if (!names.empty() && (named + "/").starts_with(names)) return std::nullopt;
  }
  return named;
}

}  // namespace provendex
