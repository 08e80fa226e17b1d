// Writing GNU and BSD list lines byte for byte as md5sum and md5sum --tag
// write them.
#include "list_layout_text.h"
#include "provendex/list_layout.h"

namespace provendex {

using namespace list_layout_text;

namespace {

// The digest's kind when it is hexadecimal of a known length and the name is
// one a reader can take back; nothing otherwise.
const DigestInfo* WritableDigest(std::string_view digest, std::string_view name) {
  if (name.empty() || name.find('\0') != std::string_view::npos || !IsAllHex(digest)) return nullptr;
  return InfoOfHexLength(digest.size());
}

void AppendName(std::string& out, std::string_view name, bool escaped) {
  if (escaped) {
    AppendEscaped(out, name);
  } else {
    out += name;
  }
}

}  // namespace

std::optional<std::string> FormatGnuLine(std::string_view digest, std::string_view name, GnuMode mode) {
  if (WritableDigest(digest, name) == nullptr) return std::nullopt;
  const bool escaped = NeedsEscaping(name);
  std::string line;
  line.reserve(1 + digest.size() + 2 + 2 * name.size());
  if (escaped) line.push_back('\\');
  AppendLowerHex(line, digest);
  line += mode == GnuMode::Binary ? " *" : "  ";
  AppendName(line, name, escaped);
  // "<hex> * <17 characters> : ..." would be taken for a line of the
  // program's own layout; text mode reads back as the same GNU entry.
  if (mode == GnuMode::Binary && HasProvendexLayout(line)) line[digest.size() + 1] = ' ';
  return line;
}

std::optional<std::string> FormatBsdLine(std::string_view digest, std::string_view name, BsdForm form) {
  const DigestInfo* info = WritableDigest(digest, name);
  if (info == nullptr) return std::nullopt;
  return FormatBsdLine(info->kind, digest, name, form);
}

std::optional<std::string> FormatBsdLine(DigestKind kind, std::string_view digest, std::string_view name,
                                         BsdForm form) {
  const DigestInfo* info = &InfoOf(kind);
  if (WritableDigest(digest, name) == nullptr || digest.size() != info->hexLength) return std::nullopt;
  const bool escaped = NeedsEscaping(name);
  std::string line;
  line.reserve(1 + info->tag.size() + 2 + 2 * name.size() + 4 + digest.size());
  if (escaped) line.push_back('\\');
  line += info->tag;
  line += form == BsdForm::Tag ? " (" : "(";
  AppendName(line, name, escaped);
  line += form == BsdForm::Tag ? ") = " : ")= ";
  AppendLowerHex(line, digest);
  return line;
}

}  // namespace provendex
