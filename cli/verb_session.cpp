#include "verb_session.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

#include "provendex/long_path.h"
#include "provendex/path_rules.h"

namespace provendex::cli {

VerbSession::VerbSession(bool quiet, std::string listBaseFolder)
    : front_(/*showProgress=*/!quiet && ::isatty(STDERR_FILENO)) {
  front_.LeaveFilesNotReadToTheCaller();
  options_.listBaseFolder = std::move(listBaseFolder);
}

std::unique_ptr<DigestDocument> VerbSession::NewDocument() {
  auto doc = std::make_unique<DigestDocument>(front_, options_);
  doc->SetDigestProvider(&provider_);
  return doc;
}

std::string AbsoluteListPath(const std::string& listPath) {
  constexpr PathRules rules = NativePathRules();
  std::string folder = DirectoryPart(listPath, rules);
  if (folder.empty()) folder.push_back('.');
  // The folder exists when the list can be there at all; its long form is
  // absolute and clean, so paths below it are found below it.
  ToLongPathName(folder);
  if (folder.empty() || folder.back() != '/') folder += '/';
  folder.append(FileNamePart(listPath, rules));
  return folder;
}

std::string VerbSession::NamesFolder(const std::string& absoluteListPath) const {
  if (!options_.listBaseFolder.empty()) return options_.listBaseFolder;
  return DirectoryPart(absoluteListPath, NativePathRules());
}

std::string PathAsListed(const std::string& path, const std::string& absoluteListPath) {
  return PathRelativeTo(path, DirectoryPart(absoluteListPath, NativePathRules()));
}

std::string PathRelativeTo(const std::string& path, const std::string& folder) {
  return WrittenPath(path, folder, "", NativePathRules());
}

std::string BaseFolderNamed(const std::string& folder) {
  struct stat info {};
  const char* reason = nullptr;
  if (folder.empty()) {
    reason = "empty name";
  } else if (::stat(folder.c_str(), &info) != 0) {
    reason = std::strerror(errno);
  } else if (!S_ISDIR(info.st_mode)) {
    reason = "not a folder";
  }
  if (reason != nullptr) {
    std::fprintf(stderr, "provendex-cli: cannot use base folder %s: %s\n", folder.c_str(), reason);
    return {};
  }
  // The long form, as the folder of a list is taken, so that the paths
  // found below it are the paths its names resolve to.
  std::string longForm = folder;
  ToLongPathName(longForm);
  if (longForm.back() != '/') longForm += '/';
  return longForm;
}

}  // namespace provendex::cli

namespace provendex::cli {

void KeepRecordedLinesOfUnreadFiles(DigestDocument& doc, const CheckReport& report, bool acceptDamaged,
                                    std::uint64_t& damagedKept, std::uint64_t* linesKept) {
  damagedKept = 0;
  if (linesKept != nullptr) *linesKept = 0;
  for (const CheckFinding& finding : report.findings) {
    const bool unread = finding.outcome == CheckOutcome::Missing || finding.outcome == CheckOutcome::Unreadable;
    const bool damaged = finding.outcome == CheckOutcome::Damaged && !acceptDamaged;
    if (!unread && !damaged) continue;
    // The document kept what its line recorded, as the list was read.
    const std::optional<DigestDocument::RecordedEntry> entry = doc.RecordedEntryOf(finding.path);
    if (!entry) continue;
    const std::string_view line = doc.Line(doc.FindEntry(finding.path));
    // Kept already: the list named the file more than once, and its one
    // line holds the digest the last of them recorded.
    if (LineDigest(line) == entry->digest) continue;
    const std::string digest(entry->digest);
    // A layout without timestamps: the line's own, which it does not write.
    const std::string timestamp(!entry->timestamp.empty() ? entry->timestamp : LineTimestamp(line));
    doc.StoreEntry(finding.path, timestamp, digest);
    if (linesKept != nullptr) ++*linesKept;
    if (damaged) ++damagedKept;
  }
}

void LeaveRecordedLine(DigestDocument& doc, std::time_t started, bool everyDigestTaken) {
  if (doc.CurrentListLayout() == ListLayout::Provendex || !everyDigestTaken) return;
  DropRecordedLines(doc);
  doc.AppendCommentLine(RecordedLine(started, PROVENDEX_RECORD_VERSION));
}

void TellDamagedKept(const std::string& listPath, std::uint64_t kept) {
  if (kept == 0) return;
  std::fprintf(stderr,
               "provendex-cli: %s: kept the recorded digest of %llu damaged %s; --accept-damaged takes the new %s\n",
               listPath.c_str(), static_cast<unsigned long long>(kept), kept == 1 ? "file" : "files",
               kept == 1 ? "one" : "ones");
}

bool AnythingUnderstood(const ListUnderstanding& understanding, const std::string& listPath) {
  if (!understanding.nothingUnderstood) return true;
  std::fprintf(stderr, "provendex-cli: cannot read list %s: nothing in it was understood\n", listPath.c_str());
  return false;
}

void TellLeftForLinesNotUnderstood(const std::string& listPath) {
  std::fprintf(stderr, "provendex-cli: %s\n", LeftForLinesNotUnderstoodText(listPath).c_str());
}

void TellLeftForNotReadToEnd(const std::string& listPath) {
  std::fprintf(stderr, "provendex-cli: %s\n", LeftForNotReadToEndText(listPath).c_str());
}

std::string ListOpenProblem(const std::string& listPath) {
  // Opened as the readers open a list: never blocking on a FIFO or device,
  // and only a regular file counts.
  const int fd = ::open(listPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  const char* reason = fd < 0 ? std::strerror(errno) : nullptr;
  if (fd >= 0) {
    struct stat status {};
    const bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    ::close(fd);
    if (regular) return {};
    reason = "not a regular file";
  }
  if (listPath.empty()) reason = "empty name";
  return "cannot open list " + listPath + ": " + reason;
}

bool ListOpens(const std::string& listPath) {
  const std::string problem = ListOpenProblem(listPath);
  if (problem.empty()) return true;
  std::fprintf(stderr, "provendex-cli: %s\n", problem.c_str());
  return false;
}

}  // namespace provendex::cli
