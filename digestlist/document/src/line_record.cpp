#include "line_record.h"

#include <cstdint>
#include <optional>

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
// Numbers and lengths are written 7 bits to a byte, low bits first.
constexpr unsigned char kKeptAsIs = 0x00;
constexpr unsigned char kTakenApart = 0x80;
constexpr unsigned char kChanged = 0x40;
constexpr unsigned kDigestShift = 3;
constexpr unsigned char kDigestMask = 0x3 << kDigestShift;
constexpr unsigned char kWidthMask = 0x7;

enum class DigestForm : unsigned char { LowerHex, UpperHex, ErrorText, AsIs };

// The widths of a digest field, one per kind; the form holds the place.
constexpr std::size_t kWidths[] = {kDigestTextWidth, 40, 56, 64, 96, 128};

// Columns after the digest field, 0-based from its end.
constexpr std::size_t kTimestampOffset = kTimestampColumn - 1 - kDigestTextWidth;
constexpr std::size_t kSeparatorOffset = kTimestampOffset + kTimestampTextLength;
constexpr std::size_t kPathOffset = kPathColumn - 1 - kDigestTextWidth;
constexpr std::string_view kSeparator = " : ";
static_assert(kSeparatorOffset + kSeparator.size() == kPathOffset);

void PutCount(std::string& record, std::size_t value) {
  while (value >= 0x80) {
    record.push_back(static_cast<char>(0x80 | (value & 0x7F)));
    value >>= 7;
  }
  record.push_back(static_cast<char>(value));
}

std::size_t GetCount(const char*& at) {
  std::size_t value = 0;
  for (unsigned shift = 0;; shift += 7) {
    const auto byte = static_cast<unsigned char>(*at++);
    value |= static_cast<std::size_t>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) return value;
  }
}

// The width of the digest field when `line` has the columns of a digest
// line, as the place of that width in kWidths.
std::optional<std::size_t> DigestFieldPlace(std::string_view line) {
  for (std::size_t place = 0; place < std::size(kWidths); ++place) {
    const std::size_t width = kWidths[place];
    if (line.size() < width + kPathOffset) continue;
    const char marker = line[width + 1];
    if (line[width] == ' ' && (marker == kUnchangedMarker || marker == kChangedMarker) && line[width + 2] == ' ' &&
        line.substr(width + kSeparatorOffset, kSeparator.size()) == kSeparator) {
      return place;
    }
  }
  return std::nullopt;
}

void KeepAsIs(std::string_view line, std::string& record) {
  record.clear();
  record.push_back(static_cast<char>(kKeptAsIs));
  PutCount(record, line.size());
  record.append(line);
}

}  // namespace

void EncodeLine(std::string_view line, LineTables& tables, std::string& record) {
  const std::optional<std::size_t> place = DigestFieldPlace(line);
  if (!place) return KeepAsIs(line, record);
  const std::size_t width = kWidths[*place];
  const std::string_view digest = line.substr(0, width);
  const std::string_view path = line.substr(width + kPathOffset);
  const std::size_t slash = path.rfind('/');
  const std::string_view folder = slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
  const std::string_view name = path.substr(folder.size());
  const std::optional<std::uint32_t> timestamp =
      tables.timestamps.Take(line.substr(width + kTimestampOffset, kTimestampTextLength));
  const std::optional<std::uint32_t> folderNumber = tables.folders.Take(folder);
  if (!timestamp || !folderNumber) return KeepAsIs(line, record);

  const HexCase letterCase = HexCaseOf(digest);
  DigestForm form = DigestForm::AsIs;
  if (letterCase == HexCase::Lower) {
    form = DigestForm::LowerHex;
  } else if (letterCase == HexCase::Upper) {
    form = DigestForm::UpperHex;
  } else if (IsErrorDigest(digest)) {
    form = DigestForm::ErrorText;
  }
  record.clear();
  record.push_back(static_cast<char>(kTakenApart | (line[width + 1] == kChangedMarker ? kChanged : 0) |
                                     (static_cast<unsigned char>(form) << kDigestShift) | *place));
  switch (form) {
    case DigestForm::LowerHex:
    case DigestForm::UpperHex: AppendPackedHex(digest, letterCase, record); break;
    case DigestForm::ErrorText: break;
    case DigestForm::AsIs: record.append(digest); break;
  }
  PutCount(record, *timestamp);
  PutCount(record, *folderNumber);
  PutCount(record, name.size());
  record.append(name);
}

std::size_t RecordSize(const char* record) {
  const char* at = record;
  const auto form = static_cast<unsigned char>(*at++);
  if ((form & kTakenApart) == 0) {
    const std::size_t length = GetCount(at);
    return static_cast<std::size_t>(at - record) + length;
  }
  const std::size_t width = kWidths[form & kWidthMask];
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

std::string_view DecodeLine(const char* record, const LineTables& tables, std::string& scratch) {
  const char* at = record;
  const auto form = static_cast<unsigned char>(*at++);
  if ((form & kTakenApart) == 0) {
    const std::size_t length = GetCount(at);
    return {at, length};
  }
  const std::size_t width = kWidths[form & kWidthMask];
  scratch.clear();
  const auto digestForm = static_cast<DigestForm>((form & kDigestMask) >> kDigestShift);
  switch (digestForm) {
    case DigestForm::LowerHex:
    case DigestForm::UpperHex:
      AppendUnpackedHex(at, width,
                        digestForm == DigestForm::UpperHex ? HexCase::Upper : HexCase::Lower, scratch);
      at += width / 2;
      break;
    case DigestForm::ErrorText:
      scratch.append(kErrorText);
      scratch.append(width - kErrorText.size(), ' ');
      break;
    case DigestForm::AsIs:
      scratch.append(at, width);
      at += width;
      break;
  }
  scratch.push_back(' ');
  scratch.push_back((form & kChanged) != 0 ? kChangedMarker : kUnchangedMarker);
  scratch.push_back(' ');
  scratch.append(tables.timestamps.At(static_cast<std::uint32_t>(GetCount(at))));
  scratch.append(kSeparator);
  scratch.append(tables.folders.At(static_cast<std::uint32_t>(GetCount(at))));
  const std::size_t nameLength = GetCount(at);
  scratch.append(at, nameLength);
  return scratch;
}

}  // namespace provendex
