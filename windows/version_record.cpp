/*
 * Scans raw bytes for an embedded version record, decodes it into tables, and turns the result
 * into a display label; the reverse direction serialises tables into the same layout. Both entry
 * points, one over memory and one over a file, share one scanner, which tests each candidate
 * position in full before accepting it. Failure at any stage is an empty optional, never an
 * exception of its own, so a damaged record and an absent one look alike to the label code.
 * Nothing is cached: each call searches again.
 */
#include "version_record.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>

#include "version_record_format.h"

namespace provendex {
namespace {

using namespace version_record;

constexpr std::string_view kFileVersion = "FileVersion";
constexpr std::string_view kNoRecordLabel = "v1.0";
constexpr std::string_view kNoVersionLabel = "v ?";
// Order is preference: VersionLabelFor tries these from left to right.
constexpr std::string_view kLanguages[] = {"080904E4", "040904E4"};

std::uint32_t LittleEndian32(std::string_view bytes) {
  std::uint32_t value = 0;
  // The cast to unsigned char stops bytes of 0x80 and up from sign-extending into the higher bits.
  // Bytes 2C 01 00 00 give 44 + 256 = 300. The caller must supply at least four bytes.
  for (std::size_t i = 0; i < 4; ++i)
    value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
  return value;
}

// Masks the input instead of unmasking the constant, so the plain magic is never assembled here: a
// first byte of 0x89 becomes 0x89 ^ 0xA5 = 0x2C, which is kMaskedMagic[0].
bool MagicAt(std::string_view bytes) {
  if (bytes.size() < kMagicSize) return false;
  const unsigned char mask = RunTimeMagicMask();
  for (std::size_t i = 0; i < kMagicSize; ++i)
    if ((static_cast<unsigned char>(bytes[i]) ^ mask) != kMaskedMagic[i]) return false;
  return true;
}

// Takes the NUL-terminated string at the front of `rest`; nothing when the
// terminator is missing.
std::optional<std::string_view> TakeString(std::string_view& rest) {
  const auto end = rest.find('\0');
  if (end == std::string_view::npos) return std::nullopt;
  const auto text = rest.substr(0, end);
  rest.remove_prefix(end + 1);
  return text;
}

// Consumes `body` from the front, and every missing terminator rejects the whole record, so no
// partial result escapes. After the lead, "040904E4" NUL "FileVersion=1.2" NUL NUL NUL gives one
// table with one entry: the first lone NUL ends the table, the second ends the list.
std::optional<VersionInfo> ParseBody(std::string_view body) {
  if (!body.starts_with(kBodyLead)) return std::nullopt;
  body.remove_prefix(kBodyLead.size());
  VersionInfo info;
  for (;;) {
    const auto language = TakeString(body);
    if (!language) return std::nullopt;
    if (language->empty()) break;
    VersionTable table{std::string(*language), {}};
    for (;;) {
      const auto entry = TakeString(body);
      if (!entry) return std::nullopt;
      if (entry->empty()) break;
      // Only the first "=" splits, so "A=b=c" has key "A" and value "b=c".
      const auto equals = entry->find('=');
      if (equals == std::string_view::npos || equals == 0) return std::nullopt;
      table.entries.emplace_back(std::string(entry->substr(0, equals)),
                                 std::string(entry->substr(equals + 1)));
    }
    info.tables.push_back(std::move(table));
  }
  if (!body.empty()) return std::nullopt;  // bytes after the end mark: not a record
  return info;
}

// The record that starts at the front of `bytes`, if one does.
std::optional<VersionInfo> RecordAt(std::string_view bytes) {
  if (bytes.size() < kHeaderSize || !MagicAt(bytes)) return std::nullopt;
  const std::uint32_t length = LittleEndian32(bytes.substr(kMagicSize));
  // The size test above keeps this subtraction from wrapping around.
  if (length > kMaxBodySize || length > bytes.size() - kHeaderSize) return std::nullopt;
  const auto body = bytes.substr(kHeaderSize, length);
  if (Fnv1a(body) != LittleEndian32(bytes.substr(kMagicSize + 4))) return std::nullopt;
  return ParseBody(body);
}

// The first record in `bytes` that starts before `startLimit`; a record may
// reach past that limit up to the end of `bytes`.
std::optional<VersionInfo> FindRecordStartingBefore(std::string_view bytes, std::size_t startLimit) {
  const char first = static_cast<char>(kMaskedMagic[0] ^ RunTimeMagicMask());
  for (std::size_t pos = 0; pos < startLimit;) {
    const void* hit = std::memchr(bytes.data() + pos, first, startLimit - pos);
    if (hit == nullptr) break;
    pos = static_cast<std::size_t>(static_cast<const char*>(hit) - bytes.data());
    if (auto info = RecordAt(bytes.substr(pos))) return info;
    // A failed candidate costs one byte only, so a record that begins inside a false match is
    // still found.
    ++pos;
  }
  return std::nullopt;
}

}  // namespace

// When a key is repeated within the table, its first entry wins.
std::optional<std::string> VersionInfo::Query(std::string_view language, std::string_view key) const {
  const auto table = std::find_if(tables.begin(), tables.end(),
                                  [&](const VersionTable& t) { return t.language == language; });
  if (table == tables.end()) return std::nullopt;
  for (const auto& [name, value] : table->entries)
    if (name == key) return value;
  return std::nullopt;
}

std::optional<VersionInfo> FindVersionRecord(std::string_view bytes) {
  return FindRecordStartingBefore(bytes, bytes.size());
}

std::optional<VersionInfo> ReadVersionRecord(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  constexpr std::size_t kChunkSize = 64 * 1024;
  // A record that starts in the last kTail bytes read so far may not be
  // complete yet; those bytes are searched again with the next chunk.
  constexpr std::size_t kTail = kHeaderSize + kMaxBodySize - 1;
  std::string window;
  std::string chunk(kChunkSize, '\0');
  for (bool atEnd = false; !atEnd;) {
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    const auto got = static_cast<std::size_t>(in.gcount());
    // A short read marks the end. A file whose size is an exact multiple of the chunk needs one
    // more pass, which reads nothing and searches the held-back tail.
    atEnd = got < chunk.size();
    window.append(chunk, 0, got);
    // With kTail = 24 + 4096 - 1 = 4119, a start before the limit has at least 4120 bytes after
    // it, room for the largest record. A first full chunk of 65536 is searched up to 61417.
    const std::size_t startLimit = atEnd ? window.size() : window.size() - std::min(kTail, window.size());
    if (auto info = FindRecordStartingBefore(window, startLimit)) return info;
    // Drops just the start positions already tried, so the window never exceeds 4119 + 65536 =
    // 69655 bytes.
    window.erase(0, startLimit);
  }
  return std::nullopt;
}

// The body must stay within kMaxBodySize, since RecordAt refuses a longer one. An empty `info`
// still makes a valid record, which is labelled "v ?" and not "v1.0".
std::string BuildVersionRecord(const VersionInfo& info) {
  std::string body(kBodyLead);
  for (const auto& table : info.tables) {
    body += table.language;
    body += '\0';
    for (const auto& [key, value] : table.entries) {
      body += key;
      body += '=';
      body += value;
      body += '\0';
    }
    body += '\0';
  }
  body += '\0';
  std::string record(kHeaderSize, '\0');
  // Runs once the body is complete, because the header holds its length and checksum.
  WriteHeader(body, record.data());
  return record + body;
}

std::string VersionLabelFor(const std::optional<VersionInfo>& info) {
  if (!info) return std::string(kNoRecordLabel);
  for (const auto language : kLanguages) {
    // The first table that has a FileVersion decides, even when it is empty.
    if (const auto value = info->Query(language, kFileVersion))
      return value->empty() ? std::string(kNoVersionLabel) : "v " + *value;
  }
  return std::string(kNoVersionLabel);
}

std::string VersionLabelTextFromBytes(std::string_view bytes) {
  return VersionLabelFor(FindVersionRecord(bytes));
}

std::string VersionLabelText(const std::string& executablePath) {
  return VersionLabelFor(ReadVersionRecord(executablePath));
}

}  // namespace provendex
