/*
 * Adds one check record to a list by composing the complete new content in memory, then replacing
 * the file with it.
 */
#include "provendex/check_log.h"

#include "provendex/file_replacement.h"
#include "provendex/list_bytes.h"

namespace provendex {

std::string WithCheckRecord(const std::string& listBytes, const std::string& recordLine, bool ownLayout) {
  std::string body = listBytes;
  // The program's own layout ends at a 0x1A; a record after it would be unread.
  std::string tail;
  if (const std::size_t end = ownLayout ? body.find('\x1A') : std::string::npos; end != std::string::npos) {
    tail = body.substr(end);
    body.erase(end);
  }
  const std::size_t firstEnd = body.find('\n');
  // The first line decides for the whole list: "a\r\nb" gives CR LF, "a\nb" LF. Without a line
  // feed, an empty list gets CR LF and a lone "abc" gets LF.
  const bool crlf = firstEnd == std::string::npos ? body.empty() || body.back() == '\r'
                                                  : firstEnd > 0 && body[firstEnd - 1] == '\r';
  const std::string lineEnd = crlf ? "\r\n" : "\n";
  // An unfinished last line is ended first, or the record would become part of that entry.
  if (!body.empty() && body.back() != '\n') body += lineEnd;
  return body + recordLine + lineEnd + tail;
}

bool AppendCheckRecord(const std::string& listPath, const std::string& recordLine, bool ownLayout,
                       std::string& error) {
  const std::optional<std::string> bytes = ReadListBytes(listPath, error);
  if (!bytes) {
    error += "; the check record was not added";
    return false;
  }
  FileReplacement replacement(listPath);
  // Each step runs only if the one before succeeded, so nothing is committed after a failed write.
  if (!replacement.Begin() || !replacement.Append(WithCheckRecord(*bytes, recordLine, ownLayout)) || !replacement.Commit()) {
    error = "cannot add the check record to " + listPath + ": " + replacement.FailureCause();
    return false;
  }
  return true;
}

}  // namespace provendex
