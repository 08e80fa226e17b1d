// How a fuzz target states a property: a broken one prints what was expected
// and what came, then aborts, so libFuzzer keeps the input as a crash.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace provendex::fuzz {

// Bytes shown with C escapes, so a name holding a line feed stays readable.
inline void PrintEscaped(std::string_view label, std::string_view bytes) {
  std::fprintf(stderr, "  %.*s (%zu bytes): \"", static_cast<int>(label.size()), label.data(),
               bytes.size());
  for (const char c : bytes.substr(0, 300)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && byte != '\\' && byte != '"') {
      std::fputc(byte, stderr);
    } else {
      std::fprintf(stderr, "\\x%02x", byte);
    }
  }
  std::fprintf(stderr, bytes.size() > 300 ? "\"...\n" : "\"\n");
}

[[noreturn]] inline void Fail(const char* property) {
  std::fprintf(stderr, "PROPERTY BROKEN: %s\n", property);
  std::abort();
}

inline void ExpectEqual(const char* property, std::string_view expected, std::string_view got) {
  if (expected == got) return;
  std::fprintf(stderr, "PROPERTY BROKEN: %s\n", property);
  PrintEscaped("expected", expected);
  PrintEscaped("got", got);
  std::abort();
}

}  // namespace provendex::fuzz
