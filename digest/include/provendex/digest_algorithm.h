// The kinds of digest the program computes, their names and their lengths.
// MD5 is computed by the program's own engine; the others by the system's
// libcrypto, which may refuse one (a build without it, a configuration that
// allows only approved algorithms): DigestAlgorithmAvailable says so.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace provendex {

enum class DigestAlgorithm { Md5, Sha1, Sha256, Sha512, Blake2b512 };

// Bytes in the longest digest of any kind (SHA-512, BLAKE2b-512).
inline constexpr std::size_t kMaxDigestSize = 64;

// "MD5", "SHA-1", "SHA-256", "SHA-512", "BLAKE2b": what a person reads.
std::string_view AlgorithmDisplayName(DigestAlgorithm algorithm);

// "md5", "sha1", "sha256", "sha512", "blake2b": what a person types.
std::string_view AlgorithmCommandName(DigestAlgorithm algorithm);

// Bytes in a digest of that kind (16 for MD5), and its hexadecimal digits.
std::size_t AlgorithmDigestSize(DigestAlgorithm algorithm);
std::size_t AlgorithmHexLength(DigestAlgorithm algorithm);

// The kind whose command name is `name`, in any mix of cases; none for any
// other text.
std::optional<DigestAlgorithm> ParseDigestAlgorithm(std::string_view name);

// Every command name, in the order of the enumeration, separated by ", ":
// "md5, sha1, sha256, sha512, blake2b".
std::string KnownDigestAlgorithmNames();

// Whether digests of that kind can be computed here. MD5 always can. For
// the others libcrypto is asked to set up a computation; when it refuses,
// the result is false and `reason` receives libcrypto's own explanation.
bool DigestAlgorithmAvailable(DigestAlgorithm algorithm, std::string& reason);

}  // namespace provendex
