/*
 * Turns the text of a bag's declaration, its label lines and its payload count into values, and
 * gives the declaration text for a new bag. The declaration and the payload count both go through
 * ParseNumber, so a number must fill the whole of its text. A declaration is refused at its first
 * fault, while label lines are read to the end and their faults gathered by line number. No state
 * is kept between calls.
 */
#include "provendex/bag_tags.h"

#include <charconv>

#include "provendex/tag_file_text.h"

namespace provendex {
namespace {

// from_chars takes neither a blank nor a sign here and reports a number past 64 bits as an error.
// The check of `end` refuses leftover text, so "97" passes but "97a" and "+97" do not.
bool ParseNumber(std::string_view text, std::uint64_t& number) {
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  return error == std::errc() && end == text.data() + text.size();
}

bool KnownVersion(int major, int minor) {
  return (major == 1 && minor == 0) || (major == 0 && minor >= 93 && minor <= 97);
}

}  // namespace

bool ParseBagDeclaration(std::string_view bytes, BagDeclaration& declaration, std::string& error) {
  if (bytes.starts_with("\xEF\xBB\xBF")) {
    error = "bagit.txt begins with a byte-order mark";
    return false;
  }
  const std::vector<std::string> lines = SplitTagLines(bytes);
  // A line end after the second line adds no third line, but a blank line after it does and is
  // refused.
  if (lines.size() != 2) {
    error = "bagit.txt has " + std::to_string(lines.size()) + " lines, not the two declaration lines";
    return false;
  }
  constexpr std::string_view kVersion = "BagIt-Version: ";
  constexpr std::string_view kEncoding = "Tag-File-Character-Encoding: ";
  if (!lines[0].starts_with(kVersion)) {
    error = "bagit.txt does not begin with BagIt-Version";
    return false;
  }
  if (!lines[1].starts_with(kEncoding) || lines[1].size() == kEncoding.size()) {
    error = "bagit.txt does not declare its Tag-File-Character-Encoding on its second line";
    return false;
  }
  declaration.version = lines[0].substr(kVersion.size());
  declaration.encoding = lines[1].substr(kEncoding.size());
  const std::size_t dot = declaration.version.find('.');
  std::uint64_t major = 0, minor = 0;
  // The limits on major and minor come before the casts to int: 4294967297 could otherwise narrow
  // to 1 and pass as a known version.
  if (dot == std::string::npos || !ParseNumber(std::string_view(declaration.version).substr(0, dot), major) ||
      !ParseNumber(std::string_view(declaration.version).substr(dot + 1), minor) || major > 9 || minor > 99 ||
      !KnownVersion(static_cast<int>(major), static_cast<int>(minor))) {
    error = "bagit.txt declares BagIt-Version " + declaration.version + ", not a known version (0.93 to 1.0)";
    return false;
  }
  declaration.major = static_cast<int>(major);
  declaration.minor = static_cast<int>(minor);
  return true;
}

std::string BagDeclarationText() { return "BagIt-Version: 1.0\nTag-File-Character-Encoding: UTF-8\n"; }

std::vector<BagInfoField> ParseBagInfo(const std::vector<std::string>& lines, std::vector<std::string>& errors) {
  std::vector<BagInfoField> fields;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.empty()) continue;
    if (line[0] == ' ' || line[0] == '\t') {
      if (fields.empty()) {
        errors.push_back("line " + std::to_string(i + 1) + " continues no label");
        continue;
      }
      // The indent becomes one space: "Note: one" followed by "   two" gives the value "one two".
      // A line of blanks alone adds nothing.
      const std::size_t start = line.find_first_not_of(" \t");
      if (start != std::string::npos) fields.back().value += " " + line.substr(start);
      continue;
    }
    // The first colon divides the line, so "Time: 10:30" keeps "10:30" as its value.
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0) {
      errors.push_back("line " + std::to_string(i + 1) + " has no label");
      continue;
    }
    BagInfoField field;
    field.label = line.substr(0, colon);
    while (!field.label.empty() && (field.label.back() == ' ' || field.label.back() == '\t')) field.label.pop_back();
    const std::size_t start = line.find_first_not_of(" \t", colon + 1);
    if (start != std::string::npos) field.value = line.substr(start);
    fields.push_back(std::move(field));
  }
  return fields;
}

// Reads "1024.3" as 1024 bytes in 3 files. In "1.2.3" the second part is "2.3", which ParseNumber
// refuses; `bytes` is set by then, so the results count only when this returns true.
bool ParsePayloadOxum(std::string_view value, std::uint64_t& bytes, std::uint64_t& files) {
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  const std::size_t dot = value.find('.');
  if (dot == std::string_view::npos) return false;
  return ParseNumber(value.substr(0, dot), bytes) && ParseNumber(value.substr(dot + 1), files);
}

}  // namespace provendex
