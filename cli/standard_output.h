// Standard output of provendex-cli: what a verb or mode prints there, and
// whether all of it arrived. A write that fails (a full disk, a closed pipe
// or descriptor) is an error like any other: said, with exit status 2.
#pragma once

#include <string>
#include <string_view>

namespace provendex::cli {

// Writes `text` byte for byte; false when the write failed.
bool WriteToStandardOutput(std::string_view text);
// Hands what was written on to the file; false when that failed.
bool FlushStandardOutput();

// Flushes standard output; empty when everything written there arrived,
// otherwise why it did not ("No space left on device").
std::string StandardOutputFailure();

// `status`, or 2 after saying on standard error that standard output could
// not be written: the end of every run that printed there.
int WithStandardOutputChecked(int status);

// A line that names a file, "WORD name", ended by a line feed. A name with a
// line feed or a carriage return would split it, and forge a finding of its
// choosing: such a line is written in md5sum's escaped form, beginning with
// "\" and with "\n", "\r" and "\\" for those bytes and the backslash. Any
// other name is written as it is, backslashes too (a line that begins with
// the word is never escaped), so the lines printed before stay the same.
std::string FindingLine(std::string_view word, std::string_view name);

// A file's name as a message on standard error names it: as it is, unless a
// line feed or a carriage return in it would split the message and forge a
// line of its own; then with "\n", "\r" and "\\" for those bytes and the
// backslash, as FindingLine writes such a name.
std::string NameOnOneLine(std::string_view name);

}  // namespace provendex::cli
