// Running other programs through the shell: quoting a word for it, and
// coreutils' md5sum as the independent oracle for the digest of a file.
#pragma once

#include <cstdio>
#include <string>

#include "provendex/file_digest.h"

namespace provendex::testing {

// `text` as one shell word, whatever it holds.
inline std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The digest text md5sum gives for the file, or a text saying why there is none.
inline std::string Md5sumOf(const std::string& path) {
  FILE* pipe = ::popen(("md5sum -- " + Quoted(path)).c_str(), "r");
  if (pipe == nullptr) return "md5sum did not run";
  char text[kDigestTextLength + 1] = {};
  const std::size_t got = std::fread(text, 1, kDigestTextLength, pipe);
  ::pclose(pipe);
  return got == kDigestTextLength ? std::string(text) : "md5sum gave no digest";
}

}  // namespace provendex::testing
