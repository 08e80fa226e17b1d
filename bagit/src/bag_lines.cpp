/*
 * Reads and writes the paths and lines of manifests, and judges whether a listed path may be
 * taken. ParseManifestLine splits a line and decodes its path; callers then apply IsHexDigest and
 * PathLeavingBagReason to the parts, since parsing alone checks neither.
 */
#include "provendex/bag_lines.h"

#include <cctype>

namespace provendex {

// Decodes in a single pass, so "%250A" becomes the text "%0A" and not a line feed. Any other
// percent sign stays as written.
std::string DecodeBagPath(std::string_view written) {
  std::string path;
  path.reserve(written.size());
  for (std::size_t i = 0; i < written.size(); ++i) {
    if (written[i] == '%' && i + 2 < written.size()) {
      const char high = written[i + 1];
      const char low = static_cast<char>(std::toupper(static_cast<unsigned char>(written[i + 2])));
      if (high == '0' && low == 'A') { path += '\n'; i += 2; continue; }
      if (high == '0' && low == 'D') { path += '\r'; i += 2; continue; }
      if (high == '2' && low == '5') { path += '%'; i += 2; continue; }
    }
    path += written[i];
  }
  return path;
}

// The percent sign must be encoded too, or a name that really contains "%0A" would come back as a
// line feed.
std::string EncodeBagPath(std::string_view path) {
  std::string written;
  written.reserve(path.size());
  for (const char c : path) {
    if (c == '%') written += "%25";
    else if (c == '\n') written += "%0A";
    else if (c == '\r') written += "%0D";
    else written += c;
  }
  return written;
}

std::optional<ManifestLine> ParseManifestLine(std::string_view line) {
  const std::size_t digestEnd = line.find_first_of(" \t");
  if (digestEnd == 0 || digestEnd == std::string_view::npos) return std::nullopt;
  const std::size_t pathStart = line.find_first_not_of(" \t", digestEnd);
  if (pathStart == std::string_view::npos) return std::nullopt;
  ManifestLine parsed;
  parsed.digest = std::string(line.substr(0, digestEnd));
  std::string_view written = line.substr(pathStart);
  // A lone "*" is kept as the file's name.
  if (written.size() > 1 && written[0] == '*') {
    parsed.binaryMarker = true;
    written.remove_prefix(1);
  }
  parsed.path = DecodeBagPath(written);
  if (parsed.path.starts_with("./")) parsed.path.erase(0, 2);
  if (parsed.path.empty()) return std::nullopt;
  return parsed;
}

std::string PathLeavingBagReason(std::string_view path) {
  if (path.empty()) return "is empty";
  if (path.starts_with("\\\\") || path.starts_with("//")) return "is a network (UNC) name";
  if (path[0] == '/' || path[0] == '\\') return "is absolute";
  if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
    return "is a drive name";
  }
  if (path[0] == '~') return "starts with ~";
  // ".." as a whole part, with either separator.
  std::size_t start = 0;
  // Whole parts are compared, so "a/.." is refused and "a..b" passes. A backslash separates parts
  // here even where the system allows it in names.
  while (start <= path.size()) {
    std::size_t end = path.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = path.size();
    if (path.substr(start, end - start) == "..") return "holds ..";
    start = end + 1;
  }
  return {};
}

bool IsHexDigest(std::string_view digest, std::size_t hexLength) {
  if (digest.size() != hexLength) return false;
  for (const char c : digest) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

}  // namespace provendex
