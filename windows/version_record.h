// The program's version information: a record embedded in the executable file
// (see version_record_format.h for its layout and provendex_embed_version in
// CMakeLists.txt for how it gets there), found again by reading that file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace provendex {

// One string table: the key=value entries kept under one language key.
struct VersionTable {
  std::string language;
  std::vector<std::pair<std::string, std::string>> entries;
};

struct VersionInfo {
  std::vector<VersionTable> tables;

  // The value of `key` in the first table named `language`; nothing when
  // there is no such table or no such key. Names are compared exactly.
  std::optional<std::string> Query(std::string_view language, std::string_view key) const;
};

// The first valid version record in `bytes`: magic, a length that fits, a
// matching checksum and a well-formed body. Nothing when there is none.
std::optional<VersionInfo> FindVersionRecord(std::string_view bytes);

// The same search over the file at `path`, read in chunks: memory stays
// bounded whatever the file's size. Nothing when the file cannot be read or
// holds no valid record.
std::optional<VersionInfo> ReadVersionRecord(const std::string& path);

// A complete record (header and body) for `info`, as the reader expects it.
// Language keys and entry keys must be non-empty and hold neither NUL nor
// "="; values must hold no NUL.
std::string BuildVersionRecord(const VersionInfo& info);

// The About window's version text: "v1.0" without version information;
// otherwise the FileVersion of the "080904E4" table, or when that table has
// none, of the "040904E4" table: "v " and the value when it is not empty,
// "v ?" when it is empty or missing from both.
std::string VersionLabelFor(const std::optional<VersionInfo>& info);

// VersionLabelFor the record found in `bytes`.
std::string VersionLabelTextFromBytes(std::string_view bytes);

// VersionLabelFor the record of the executable file at `executablePath`.
std::string VersionLabelText(const std::string& executablePath);

}  // namespace provendex
