/*
 * Packs a text line into a compact byte record and builds the line again from it. EncodeLine
 * splits a line that has the columns of a digest line, replaces its timestamp and folder with
 * numbers from LineTables and packs a hex digest to half its width; other lines are kept whole.
 * DecodeLine and RecordSize walk the same fields in the same order, so a change to the layout must
 * be made in all three. The numbers have meaning only with the tables that gave them out.
 */
#include "line_record.h"

#include <cstdint>
#include <cstring>
#include <optional>

#include "packed_count.h"
#include "packed_hex.h"
#include "provendex/line_layout.h"
#include "provendex/timestamp.h"

namespace provendex {
namespace {

// A record starts with its form: kKeptAsIs, or kTakenApart with the width
// of the digest field, how the digest is held and the marker.
//   kept as it is:  form, length, text
//   taken apart:    form, [digest], timestamp number, folder number,
//                   name length, name
// Numbers and lengths as packed_count.h writes them.
constexpr unsigned char kKeptAsIs = 0x00;
// A changed line with an upper-case digest and width place 0 has the form 0x80 | 0x40 | 1 << 3 | 0
// = 0xC8.
constexpr unsigned char kTakenApart = 0x80;
constexpr unsigned char kChanged = 0x40;
constexpr unsigned kDigestShift = 3;
// The two bits 0x18 hold all four DigestForm values; a fifth, 4 << 3 = 0x20, would be masked off
// and read back as LowerHex.
constexpr unsigned char kDigestMask = 0x3 << kDigestShift;
constexpr unsigned char kWidthMask = 0x7;

enum class DigestForm : unsigned char { LowerHex, UpperHex, ErrorText, AsIs };

// The form holds the place of the digest field's width in kDigestFieldWidths.
static_assert(std::size(kDigestFieldWidths) <= kWidthMask + 1);

// Columns after the digest field, 0-based from its end.
constexpr std::size_t kTimestampOffset = kTimestampColumn - 1 - kDigestTextWidth;
constexpr std::size_t kSeparatorOffset = kTimestampOffset + kTimestampTextLength;
constexpr std::size_t kPathOffset = kPathColumn - 1 - kDigestTextWidth;
constexpr std::string_view kSeparator = " : ";
// Nothing lies between timestamp, separator and path, so DecodeLine can put them back one after
// another.
static_assert(kSeparatorOffset + kSeparator.size() == kPathOffset);

// The width of the digest field when `line` has the columns of a digest
// line, as the place of that width in kDigestFieldWidths.
std::optional<std::size_t> DigestFieldPlace(std::string_view line) {
  for (std::size_t place = 0; place < std::size(kDigestFieldWidths); ++place) {
    const std::size_t width = kDigestFieldWidths[place];
    // The path may be empty, but the columns before it must be there; this also keeps the reads
    // below in range.
    if (line.size() < width + kPathOffset) continue;
    const char marker = line[width + 1];
    if (line[width] == ' ' && (marker == kUnchangedMarker || marker == kChangedMarker) && line[width + 2] == ' ' &&
        line.substr(width + kSeparatorOffset, kSeparator.size()) == kSeparator) {
      return place;
    }
  }
  return std::nullopt;
}

// Sized first for the longest count, then cut to the bytes used before the text is added, so
// `line` must not point into `record`.
void KeepAsIs(std::string_view line, std::string& record) {
  record.resize(1 + kLongestCount);
  char* out = record.data();
  *out++ = static_cast<char>(kKeptAsIs);
  PutCount(out, line.size());
  record.resize(static_cast<std::size_t>(out - record.data()));
  record.append(line);
}

}  // namespace

void EncodeLine(std::string_view line, LineTables& tables, std::string& record) {
  const std::optional<std::size_t> place = DigestFieldPlace(line);
  if (!place) return KeepAsIs(line, record);
  const std::size_t width = kDigestFieldWidths[*place];
  const std::string_view digest = line.substr(0, width);
  const std::string_view path = line.substr(width + kPathOffset);
  const std::size_t slash = path.rfind('/');
  // The slash stays with the folder: "a/b/c.txt" gives "a/b/" and "c.txt". Without a slash the
  // folder is empty and the whole path is the name, so joining the two gives the path back in both
  // cases.
  const std::string_view folder = slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
  const std::string_view name = path.substr(folder.size());
  const std::optional<std::uint32_t> timestamp =
      tables.timestamps.Take(line.substr(width + kTimestampOffset, kTimestampTextLength));
  const std::optional<std::uint32_t> folderNumber = tables.folders.Take(folder);
  if (!timestamp || !folderNumber) return KeepAsIs(line, record);

  // Written in place, into room for the longest record of the line.
  record.resize(1 + width + 3 * kLongestCount + name.size());
  char* const start = record.data();
  char* out = start + 1;
  DigestForm form = DigestForm::AsIs;
  // `out` does not move here, so a digest that is not hex is written over whatever PackHex may
  // have left.
  switch (PackHex(digest, out)) {
    case HexCase::Lower: form = DigestForm::LowerHex; break;
    case HexCase::Upper: form = DigestForm::UpperHex; break;
    case HexCase::NotHex: form = IsErrorDigest(digest) ? DigestForm::ErrorText : DigestForm::AsIs; break;
  }
  *start = static_cast<char>(kTakenApart | (line[width + 1] == kChangedMarker ? kChanged : 0) |
                             (static_cast<unsigned char>(form) << kDigestShift) | *place);
  switch (form) {
    case DigestForm::LowerHex:
    case DigestForm::UpperHex: out += width / 2; break;
    case DigestForm::ErrorText: break;
    case DigestForm::AsIs:
      std::memcpy(out, digest.data(), width);
      out += width;
      break;
  }
  PutCount(out, *timestamp);
  PutCount(out, *folderNumber);
  PutCount(out, name.size());
  std::memcpy(out, name.data(), name.size());
  out += name.size();
  record.resize(static_cast<std::size_t>(out - start));
}

// A record carries no total length, so this steps over its fields, without needing the tables. A
// kept line of 5 bytes whose count takes one byte gives 1 + 1 + 5 = 7.
std::size_t RecordSize(const char* record) {
  const char* at = record;
  const auto form = static_cast<unsigned char>(*at++);
  if ((form & kTakenApart) == 0) {
    const std::size_t length = GetCount(at);
    return static_cast<std::size_t>(at - record) + length;
  }
  const std::size_t width = kDigestFieldWidths[form & kWidthMask];
  switch (static_cast<DigestForm>((form & kDigestMask) >> kDigestShift)) {
    case DigestForm::LowerHex:
    case DigestForm::UpperHex: at += width / 2; break;
    case DigestForm::ErrorText: break;
    case DigestForm::AsIs: at += width; break;
  }
  GetCount(at);
  GetCount(at);
  const std::size_t nameLength = GetCount(at);
  return static_cast<std::size_t>(at - record) + nameLength;
}

// The view points into `record` for a line kept as it is and into `scratch` otherwise, so it lasts
// only until that storage is changed or freed.
std::string_view DecodeLine(const char* record, const LineTables& tables, std::string& scratch) {
  const char* at = record;
  const auto form = static_cast<unsigned char>(*at++);
  if ((form & kTakenApart) == 0) {
    const std::size_t length = GetCount(at);
    return {at, length};
  }
  const std::size_t width = kDigestFieldWidths[form & kWidthMask];
  const auto digestForm = static_cast<DigestForm>((form & kDigestMask) >> kDigestShift);
  const char* const digest = at;
  if (digestForm == DigestForm::LowerHex || digestForm == DigestForm::UpperHex) {
    at += width / 2;
  } else if (digestForm == DigestForm::AsIs) {
    at += width;
  }
  // Each GetCount moves `at`, so these reads must keep the order in which EncodeLine wrote the
  // numbers.
  const std::string_view timestamp = tables.timestamps.At(static_cast<std::uint32_t>(GetCount(at)));
  const std::string_view folder = tables.folders.At(static_cast<std::uint32_t>(GetCount(at)));
  const std::size_t nameLength = GetCount(at);

  // Made in place, sized once: the printing of a list makes every line.
  scratch.resize(width + 3 + timestamp.size() + kSeparator.size() + folder.size() + nameLength);
  char* out = scratch.data();
  switch (digestForm) {
    case DigestForm::LowerHex: UnpackHex(digest, width, HexCase::Lower, out); break;
    case DigestForm::UpperHex: UnpackHex(digest, width, HexCase::Upper, out); break;
    case DigestForm::ErrorText:
      std::memcpy(out, kErrorText.data(), kErrorText.size());
      // Spaces fill the field to its width, which must not be less than kErrorText.size(), or the
      // unsigned subtraction would wrap.
      std::memset(out + kErrorText.size(), ' ', width - kErrorText.size());
      break;
    case DigestForm::AsIs: std::memcpy(out, digest, width); break;
  }
  out += width;
  out[0] = ' ';
  out[1] = (form & kChanged) != 0 ? kChangedMarker : kUnchangedMarker;
  out[2] = ' ';
  out += 3;
  const auto put = [&out](const char* bytes, std::size_t size) {
    std::memcpy(out, bytes, size);
    out += size;
  };
  put(timestamp.data(), timestamp.size());
  put(kSeparator.data(), kSeparator.size());
  put(folder.data(), folder.size());
  put(at, nameLength);
  return scratch;
}

}  // namespace provendex
