#include "verb_session.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_set>

#include "provendex/long_path.h"
#include "provendex/path_rules.h"

namespace provendex::cli {

VerbSession::VerbSession(bool quiet) : front_(/*showProgress=*/!quiet && ::isatty(STDERR_FILENO)) {}

std::unique_ptr<DigestDocument> VerbSession::NewDocument() {
  auto doc = std::make_unique<DigestDocument>(front_);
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

std::string PathAsListed(const std::string& path, const std::string& absoluteListPath) {
  constexpr PathRules rules = NativePathRules();
  return WrittenPath(path, DirectoryPart(absoluteListPath, rules), "", rules);
}

}  // namespace provendex::cli

namespace provendex::cli {

void KeepRecordedLinesOfUnreadFiles(VerbSession& session, DigestDocument& doc, const CheckReport& report,
                                    const std::string& absoluteListPath) {
  std::unordered_set<std::string> unread;
  for (const CheckFinding& finding : report.findings) {
    if (finding.outcome == CheckOutcome::Missing || finding.outcome == CheckOutcome::Unreadable) {
      unread.insert(finding.path);
    }
  }
  if (unread.empty()) return;
  // Reading only: the provider stays with the document that digests.
  DigestDocument recorded(session.Front());
  if (!recorded.OpenDigestFileLessProcessing(absoluteListPath)) return;
  for (int index = 0; index < recorded.Count(); ++index) {
    const std::string_view line = recorded.Line(index);
    if (IsCommentLine(line)) continue;
    // The path as processing the file put it in the list.
    std::string path(LinePath(line));
    ToLongPathName(path);
    if (unread.contains(path)) doc.StoreEntry(path, LineTimestamp(line), LineDigest(line));
  }
}

bool AnythingUnderstood(const ListUnderstanding& understanding, const std::string& listPath) {
  if (!understanding.nothingUnderstood) return true;
  std::fprintf(stderr, "provendex-cli: cannot read list %s: nothing in it was understood\n", listPath.c_str());
  return false;
}

void TellLeftForLinesNotUnderstood(const std::string& listPath) {
  std::fprintf(stderr, "provendex-cli: %s\n", LeftForLinesNotUnderstoodText(listPath).c_str());
}

bool ListOpens(const std::string& listPath) {
  // Opened as the readers open a list: never blocking on a FIFO or device,
  // and only a regular file counts.
  const int fd = ::open(listPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  const char* reason = fd < 0 ? std::strerror(errno) : nullptr;
  if (fd >= 0) {
    struct stat status {};
    const bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    ::close(fd);
    if (regular) return true;
    reason = "not a regular file";
  }
  if (listPath.empty()) reason = "empty name";
  std::fprintf(stderr, "provendex-cli: cannot open list %s: %s\n", listPath.c_str(), reason);
  return false;
}

}  // namespace provendex::cli
