// The tag files a bag declares itself with and describes itself in:
// bagit.txt (its version and the encoding of the other tag files) and
// bag-info.txt (labels and values, Payload-Oxum among them).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace provendex {

struct BagDeclaration {
  std::string version;   // "1.0", "0.97", ...
  std::string encoding;  // "UTF-8", ...
  int major = 0;
  int minor = 0;
};

// bagit.txt: UTF-8 without a byte-order mark, exactly the lines
// "BagIt-Version: M.N" and "Tag-File-Character-Encoding: ENC", a version
// from 0.93 to 1.0. false with `error` saying what is wrong.
bool ParseBagDeclaration(std::string_view bytes, BagDeclaration& declaration, std::string& error);

// The text of bagit.txt for version 1.0 in UTF-8.
std::string BagDeclarationText();

struct BagInfoField {
  std::string label;
  std::string value;  // continuation lines joined with a blank
};

// bag-info.txt's lines: "Label: value", a line that begins with a blank or
// a tab continues the value before. Each line that is neither is named in
// `errors` ("line 3: no label").
std::vector<BagInfoField> ParseBagInfo(const std::vector<std::string>& lines, std::vector<std::string>& errors);

// "OCTETS.FILES", as Payload-Oxum holds them.
bool ParsePayloadOxum(std::string_view value, std::uint64_t& bytes, std::uint64_t& files);

}  // namespace provendex
