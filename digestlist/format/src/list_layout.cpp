// Recognising the layout of list lines and taking GNU and BSD lines apart.
// Each line is looked at once from each end; nothing is copied until an entry
// is made.
#include "provendex/list_layout.h"

#include "list_layout_text.h"
#include "provendex/line_layout.h"
#include "provendex/timestamp.h"

namespace provendex {

using namespace list_layout_text;

namespace {

// A GNU or BSD line cut into its pieces, still escaped.
struct ForeignLine {
  const DigestInfo* digest = nullptr;
  std::string_view hex;
  std::string_view name;
  bool escaped = false;
  bool binary = false;
  bool openSslForm = false;
};

// md5sum -c takes one carriage return before the line feed as part of the
// line end; a name that ends in one is written escaped.
std::string_view WithoutLineEnd(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

bool IsBlank(std::string_view line) {
  return line.find_first_not_of(" \t") == std::string_view::npos;
}

// The optional leading backslash of the escaped form, and the line after it.
// A line with a NUL byte gives nothing: no file name holds one.
std::optional<std::string_view> ForeignBody(std::string_view line, bool& escaped) {
  line = WithoutLineEnd(line);
  if (line.find('\0') != std::string_view::npos) return std::nullopt;
  escaped = !line.empty() && line.front() == '\\';
  if (escaped) line.remove_prefix(1);
  return line;
}

std::optional<ForeignLine> SplitGnuLine(std::string_view line) {
  ForeignLine split;
  const std::optional<std::string_view> body = ForeignBody(line, split.escaped);
  if (!body) return std::nullopt;
  const std::size_t hexLength = HexRunLength(*body);
  split.digest = InfoOfHexLength(hexLength);
  // The digest, a blank, the mode character and a name of at least one byte.
  if (split.digest == nullptr || body->size() < hexLength + 3) return std::nullopt;
  const char mode = (*body)[hexLength + 1];
  if ((*body)[hexLength] != ' ' || (mode != ' ' && mode != '*')) return std::nullopt;
  split.hex = body->substr(0, hexLength);
  split.name = body->substr(hexLength + 2);
  split.binary = mode == '*';
  if (split.escaped && !HasOnlyKnownEscapes(split.name)) return std::nullopt;
  return split;
}

// The rest of a BSD line after "<tag> (" or "<tag>(": the name, the closing
// text and a digest of the tag's length up to the end of the line.
bool SplitBsdRest(std::string_view rest, const DigestInfo& info, ForeignLine& split) {
  const std::string_view close = split.openSslForm ? ")= " : ") = ";
  if (rest.size() < 1 + close.size() + info.hexLength) return false;
  split.hex = rest.substr(rest.size() - info.hexLength);
  rest.remove_suffix(info.hexLength);
  if (!IsAllHex(split.hex) || !rest.ends_with(close)) return false;
  split.name = rest.substr(0, rest.size() - close.size());
  split.digest = &info;
  return !split.escaped || HasOnlyKnownEscapes(split.name);
}

std::optional<ForeignLine> SplitBsdLine(std::string_view line) {
  ForeignLine split;
  const std::optional<std::string_view> body = ForeignBody(line, split.escaped);
  if (!body) return std::nullopt;
  for (const DigestInfo& info : kDigests) {
    // "SHA256 (x) = ", as md5sum --tag and its relatives write; "SHA256(x)= "
    // as openssl 1 wrote, "SHA2-256(x)= " as openssl 3 writes.
    for (const std::string_view tag : {info.tag, info.openSslTag}) {
      if (!body->starts_with(tag)) continue;
      const std::string_view rest = body->substr(tag.size());
      split.openSslForm = rest.starts_with('(');
      const std::string_view open = split.openSslForm ? "(" : " (";
      if (!rest.starts_with(open) || (!split.openSslForm && tag != info.tag)) continue;
      if (SplitBsdRest(rest.substr(open.size()), info, split)) return split;
      return std::nullopt;
    }
  }
  return std::nullopt;
}

// File names compare in any letter case, ASCII only: list names are ASCII.
std::string AsciiLowerCased(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// Fills `entry` in place: strings it held keep their storage.
void FillEntry(const ForeignLine& split, ListEntry& entry) {
  entry.digestKind = split.digest->kind;
  entry.digest.clear();
  AppendLowerHex(entry.digest, split.hex);
  if (split.escaped) {
    entry.name = Unescaped(split.name);
  } else {
    entry.name.assign(split.name);
  }
  entry.binary = split.binary;
  entry.openSslForm = split.openSslForm;
}

ListEntry EntryOf(const ForeignLine& split) {
  ListEntry entry;
  FillEntry(split, entry);
  return entry;
}

std::optional<ListEntry> EntryOf(const std::optional<ForeignLine>& split) {
  if (!split) return std::nullopt;
  return EntryOf(*split);
}

}  // namespace

std::string_view DigestDisplayName(DigestKind kind) { return InfoOf(kind).displayName; }

std::size_t DigestHexLength(DigestKind kind) { return InfoOf(kind).hexLength; }

std::optional<DigestKind> DigestKindNamedBy(std::string_view listPath) {
  const std::size_t slash = listPath.find_last_of('/');
  const std::string name = AsciiLowerCased(slash == std::string_view::npos ? listPath : listPath.substr(slash + 1));
  struct Naming {
    std::string_view sumsFile;  // "sha256sums"
    std::string_view extension;  // ".sha256"
    DigestKind kind;
  };
  static constexpr Naming kNamings[] = {
      {"md5sums", ".md5", DigestKind::Md5},          {"sha1sums", ".sha1", DigestKind::Sha1},
      {"sha224sums", ".sha224", DigestKind::Sha224}, {"sha256sums", ".sha256", DigestKind::Sha256},
      {"sha384sums", ".sha384", DigestKind::Sha384}, {"sha512sums", ".sha512", DigestKind::Sha512},
      {"b2sums", ".b2", DigestKind::Blake2b512},     {"blake2sums", ".blake2b", DigestKind::Blake2b512},
  };
  for (const Naming& naming : kNamings) {
    if (name == naming.sumsFile || (name.size() > naming.extension.size() && name.ends_with(naming.extension))) {
      return naming.kind;
    }
  }
  return std::nullopt;
}

bool IsListFileExtension(std::string_view extension) {
  const std::string lower = AsciiLowerCased(extension);
  return lower == "md5" || lower == "sha1" || lower == "sha256" || lower == "sha512" || lower == "b2";
}

bool IsListFileName(std::string_view name) {
  return name == "MD5SUMS" || name == "SHA1SUMS" || name == "SHA256SUMS" || name == "SHA512SUMS" ||
         name == "B2SUMS";
}

bool HasProvendexLayout(std::string_view line) {
  if (line.size() < kPathColumn) return false;
  const std::string_view digest = line.substr(0, kDigestTextWidth);
  const char marker = line[kMarkerColumn - 1];
  const std::size_t timestampEnd = kTimestampColumn - 1 + kTimestampTextLength;
  return (IsAllHex(digest) || digest == kErrorText) && line[kMarkerColumn - 2] == ' ' &&
         (marker == kUnchangedMarker || marker == kChangedMarker) && line[kMarkerColumn] == ' ' &&
         HasTimestampShape(line.substr(kTimestampColumn - 1, kTimestampTextLength)) &&
         line.substr(timestampEnd, kPathColumn - 1 - timestampEnd) == " : ";
}

LineClass ClassifyLine(std::string_view line) {
  if (IsCommentLine(line)) return {LineKind::Comment};
  if (IsBlank(WithoutLineEnd(line))) return {LineKind::Blank};
  if (HasProvendexLayout(line)) return {LineKind::Provendex};
  if (const auto gnu = SplitGnuLine(line)) return {LineKind::Gnu, gnu->digest->kind};
  if (const auto bsd = SplitBsdLine(line)) return {LineKind::Bsd, bsd->digest->kind};
  return {LineKind::NotUnderstood};
}

std::optional<ListEntry> ParseGnuLine(std::string_view line) { return EntryOf(SplitGnuLine(line)); }

std::optional<ListEntry> ParseBsdLine(std::string_view line) { return EntryOf(SplitBsdLine(line)); }

std::optional<ListEntry> ReadEntry(const ListFormat& format, std::string_view line) {
  ListEntry entry;
  if (!ReadEntryInto(format, line, entry)) return std::nullopt;
  return entry;
}

bool ReadEntryInto(const ListFormat& format, std::string_view line, ListEntry& entry) {
  // Within a GNU file a line is read as GNU even when it also has the
  // program's own layout: that layout wins only the deciding line.
  std::optional<ForeignLine> split;
  if (format.layout == ListLayout::Gnu) split = SplitGnuLine(line);
  if (format.layout == ListLayout::Bsd) split = SplitBsdLine(line);
  if (!split) return false;
  // A GNU line's kind is only its length: the file's kind, which its name may
  // have said, is the kind of every line of that length.
  const bool gnu = format.layout == ListLayout::Gnu;
  if (gnu ? split->hex.size() != DigestHexLength(format.digest) : split->digest->kind != format.digest) return false;
  FillEntry(*split, entry);
  entry.digestKind = format.digest;
  return true;
}

bool LayoutDecider::Feed(std::string_view line) {
  if (decided_) return true;
  const LineClass lineClass = ClassifyLine(line);
  switch (lineClass.kind) {
    case LineKind::Provendex: format_ = {ListLayout::Provendex, DigestKind::Md5}; break;
    case LineKind::Gnu: format_ = {ListLayout::Gnu, lineClass.digest}; break;
    case LineKind::Bsd: format_ = {ListLayout::Bsd, lineClass.digest}; break;
    default: return false;
  }
  decided_ = true;
  return true;
}

}  // namespace provendex
