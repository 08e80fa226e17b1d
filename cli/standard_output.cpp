/*
 * Writes to standard output through stdio and remembers the first failure until the end of the
 * run. The write and the flush record their errno in one static value, which
 * StandardOutputFailure() reads after a last flush and WithStandardOutputChecked() turns into a
 * message and status 2. The rest forms names that stay on one line.
 */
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
  // Only the first reason is kept; EIO stands in when errno is 0, since 0 here means no failure.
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
  // Cleared so that an errno left by some earlier call is not taken for the flush's reason.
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

namespace {

bool HasLineBreak(std::string_view name) {
  for (const char c : name) {
    if (BreaksLine(c)) return true;
  }
  return false;
}

void AppendEscapedName(std::string& out, std::string_view name) {
  for (const char c : name) {
    // The backslash is escaped too, or a name holding a real "\n" pair would read like a line
    // feed.
    if (!(BreaksLine(c) || c == '\\')) {
      out.push_back(c);
      continue;
    }
    out.push_back('\\');
    out.push_back(c == '\n' ? 'n' : c == '\r' ? 'r' : '\\');
  }
}

}  // namespace

std::string FindingLine(std::string_view word, std::string_view name) {
  std::string line;
  line.reserve(word.size() + name.size() + 3);
  // With the word NEW, a name made of a, a line feed and b becomes \NEW a\nb.
  const bool escaped = HasLineBreak(name);
  if (escaped) line.push_back('\\');
  line.append(word).push_back(' ');
  if (escaped) {
    AppendEscapedName(line, name);
  } else {
    line.append(name);
  }
  line.push_back('\n');
  return line;
}

std::string NameOnOneLine(std::string_view name) {
  if (!HasLineBreak(name)) return std::string(name);
  std::string text;
  AppendEscapedName(text, name);
  return text;
}

}  // namespace provendex::cli
