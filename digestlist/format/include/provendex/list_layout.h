// The layouts a list file can have, recognised by its content: the program's
// own fixed-column layout, the GNU layout of md5sum and its relatives
// ("<hex>  <name>", "<hex> *<name>") and the BSD tag layout
// ("MD5 (<name>) = <hex>", or "MD5(<name>)= <hex>" as openssl writes it).
// Both foreign layouts have an escaped form: a line that begins with "\" has
// "\\", "\n" and "\r" in its name for a backslash, a line feed and a carriage
// return.
//
// Pure text functions: no file is opened here. A reader feeds its lines, in
// order, to a LayoutDecider; once the file's layout is decided it reads every
// line of a GNU or BSD file with ReadEntry and every line of the program's own
// layout as it always has.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace provendex {

enum class ListLayout { Provendex, Gnu, Bsd };

// The digest a foreign line carries. The program's own layout is MD5 only.
enum class DigestKind { Md5, Sha1, Sha224, Sha256, Sha384, Sha512, Blake2b512 };

// "MD5", "SHA-1", "SHA-224", "SHA-256", "SHA-384", "SHA-512", "BLAKE2b": for
// a message such as "photos.sha256 holds SHA-256 digests".
std::string_view DigestDisplayName(DigestKind kind);

// Hexadecimal digits of a digest of that kind (32 for MD5).
std::size_t DigestHexLength(DigestKind kind);

// The kind a list file's name says it holds: "SHA256SUMS", "photos.sha256",
// "B2SUMS", "x.b2" and so on, in any letter case; nothing for another name.
// A GNU line names no kind, and its length cannot tell SHA-512 from BLAKE2b.
std::optional<DigestKind> DigestKindNamedBy(std::string_view listPath);

// The names that make a file a list where it is named or dropped, as the
// desktop entry claims them: the extension (without its dot) md5, sha1,
// sha256, sha512 or b2 in any letter case, and the names MD5SUMS,
// SHA1SUMS, SHA256SUMS, SHA512SUMS and B2SUMS as written.
bool IsListFileExtension(std::string_view extension);
bool IsListFileName(std::string_view name);

enum class LineKind {
  Blank,          // empty, or nothing but blanks and tabs
  Comment,        // first character "#"
  Provendex,      // the fixed-column layout of the program's own lists
  Gnu,            // "<hex>  <name>" or "<hex> *<name>", possibly escaped
  Bsd,            // "MD5 (<name>) = <hex>" or "MD5(<name>)= <hex>", possibly escaped
  NotUnderstood,  // none of the above
};

struct LineClass {
  LineKind kind = LineKind::NotUnderstood;
  DigestKind digest = DigestKind::Md5;  // meaningful for Gnu and Bsd lines
};

// One trailing carriage return is taken as part of the line end, as md5sum -c
// takes it; a line whose text has a NUL byte is never a GNU or BSD line, since
// no file name can hold one. The program's own layout wins over GNU binary
// mode ("<hex> * <timestamp> : <path>" has both).
LineClass ClassifyLine(std::string_view line);

// Whether the line has the program's own layout: 32 hexadecimal digits (or the
// error text), " : " or " * ", a timestamp text of any locale's shape (see
// HasTimestampShape), " : ", a path of at least one character.
bool HasProvendexLayout(std::string_view line);

// A GNU or BSD line taken apart.
struct ListEntry {
  DigestKind digestKind = DigestKind::Md5;
  std::string digest;  // lower-case hexadecimal, as the digest engine prints it
  std::string name;    // the exact bytes of the name, escapes resolved
  bool binary = false;       // GNU: "*" before the name
  bool openSslForm = false;  // BSD: "MD5(<name>)= <hex>"
};

std::optional<ListEntry> ParseGnuLine(std::string_view line);
std::optional<ListEntry> ParseBsdLine(std::string_view line);

// The file's layout and digest as decided by its first digest line.
struct ListFormat {
  ListLayout layout = ListLayout::Provendex;
  DigestKind digest = DigestKind::Md5;
};

// A line of a GNU or BSD file: its entry when the line has the file's layout
// and digest; nothing for a blank line, a comment line or a line that is not
// understood (the caller tells those apart with ClassifyLine).
std::optional<ListEntry> ReadEntry(const ListFormat& format, std::string_view line);
// The same into `entry`, whose strings keep their storage from line to line
// (a reader of a million lines makes no allocation per line); false, and
// `entry` as it was, where ReadEntry gives nothing.
bool ReadEntryInto(const ListFormat& format, std::string_view line, ListEntry& entry);

// Decides a file's layout from its lines, fed in order. The first line that
// has any layout decides: the program's own layout when it has that one, else
// the GNU or BSD layout it has. Blank lines, comment lines and lines that are
// not understood before it decide nothing; a reader keeps those lines (or
// their place in the file) until the layout is known, since in the program's
// own layout they are read by position and in a foreign one they are reported
// as not understood. A file that ends undecided has the program's own layout.
class LayoutDecider {
 public:
  // Takes the next line; true once the layout is decided, by this line or an
  // earlier one. Lines fed after that change nothing.
  bool Feed(std::string_view line);
  bool decided() const { return decided_; }
  // The decided format, or the program's own layout while undecided.
  const ListFormat& format() const { return format_; }

 private:
  bool decided_ = false;
  ListFormat format_;
};

enum class GnuMode { Text, Binary };
enum class BsdForm { Tag, OpenSsl };  // "MD5 (<name>) = <hex>", "MD5(<name>)= <hex>"

// The line md5sum (or "md5sum --tag" for the BSD form) writes for a file of
// that name and digest, without its line feed; the escaped form when the name
// holds a backslash, a line feed or a carriage return. The digest must be
// hexadecimal of a known length (written lower-case) and the name non-empty
// without a NUL byte; otherwise nothing, since no reader could take the line
// back. A binary-mode line that would have the program's own layout is written
// in text mode instead, which means the same to md5sum here and reads back as
// GNU.
std::optional<std::string> FormatGnuLine(std::string_view digest, std::string_view name,
                                         GnuMode mode = GnuMode::Text);
std::optional<std::string> FormatBsdLine(std::string_view digest, std::string_view name,
                                         BsdForm form = BsdForm::Tag);
// The same for a digest of a named kind, whose tag the line takes; nothing
// when the digest is not of that kind's length. (The kind a digest has by
// its length alone is SHA-512 for 128 digits, never BLAKE2b.)
std::optional<std::string> FormatBsdLine(DigestKind kind, std::string_view digest, std::string_view name,
                                         BsdForm form = BsdForm::Tag);

}  // namespace provendex
