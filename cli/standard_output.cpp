#include "standard_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace provendex::cli {
namespace {

// The reason of the first write that failed: a later flush may succeed
// with nothing left to write, and the lost bytes would go unsaid.
int& FirstWriteError() {
  static int error = 0;
  return error;
}

void NoteFailure() {
  if (FirstWriteError() == 0) FirstWriteError() = errno != 0 ? errno : EIO;
}

bool BreaksLine(char c) { return c == '\n' || c == '\r'; }

}  // namespace

bool WriteToStandardOutput(std::string_view text) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size()) return true;
  NoteFailure();
  return false;
}

bool FlushStandardOutput() {
  if (std::fflush(stdout) == 0) return true;
  NoteFailure();
  return false;
}

std::string StandardOutputFailure() {
  errno = 0;
  FlushStandardOutput();
  if (FirstWriteError() != 0) return std::strerror(FirstWriteError());
  // A write that went round these functions failed before the flush.
  if (std::ferror(stdout)) return std::strerror(EIO);
  return {};
}

int WithStandardOutputChecked(int status) {
  const std::string failure = StandardOutputFailure();
  if (failure.empty()) return status;
  std::fprintf(stderr, "provendex-cli: cannot write to standard output: %s\n", failure.c_str());
  return 2;
}

std::string FindingLine(std::string_view word, std::string_view name) {
  std::string line;
  line.reserve(word.size() + name.size() + 3);
  bool escaped = false;
  for (const char c : name) escaped = escaped || BreaksLine(c);
  if (escaped) line.push_back('\\');
  line.append(word).push_back(' ');
  for (const char c : name) {
    if (!escaped || !(BreaksLine(c) || c == '\\')) {
      line.push_back(c);
      continue;
    }
    line.push_back('\\');
    line.push_back(c == '\n' ? 'n' : c == '\r' ? 'r' : '\\');
  }
  line.push_back('\n');
  return line;
}

}  // namespace provendex::cli
