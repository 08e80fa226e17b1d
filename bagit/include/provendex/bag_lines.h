// The line rules of a bag's manifests: "DIGEST PATH" with one or more blanks
// or tabs between, the path with "/" as separator and line feed, carriage
// return and percent sign written %0A, %0D and %25; and the paths a bag may
// name at all (never one that leads out of the bag).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace provendex {

// %0A, %0D and %25 (in either case) decoded; every other byte, and any other
// percent sign, kept as it is.
std::string DecodeBagPath(std::string_view written);
// The reverse: "%" first, then line feed and carriage return.
std::string EncodeBagPath(std::string_view path);

struct ManifestLine {
  std::string digest;  // as written (hexadecimal digits, any case)
  std::string path;    // decoded, a leading "./" removed
  // The path was written "*data/x", md5sum's binary marker: the star is
  // dropped and the line warned about.
  bool binaryMarker = false;
};

// The line split at its first run of blanks and tabs; none when the line has
// no digest or no path.
std::optional<ManifestLine> ParseManifestLine(std::string_view line);

// Why `path` cannot be a name inside the bag: "is absolute", "holds ..",
// "starts with ~", "is a drive name", "is a network (UNC) name", "is empty";
// empty when it can.
std::string PathLeavingBagReason(std::string_view path);

// `digest` is `hexLength` hexadecimal digits.
bool IsHexDigest(std::string_view digest, std::size_t hexLength);

}  // namespace provendex
