/*
 * Walks the bytes one UTF-8 sequence at a time and builds text that is valid UTF-8 whatever came
 * in. Both public functions share that loop and differ in whether markup characters become
 * entities.
 */
#include "html_text.h"

#include <cstdio>

namespace provendex {
namespace {

// The length of the valid UTF-8 sequence at `at`, or 0.
std::size_t Utf8Length(std::string_view bytes, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char first = byte(at);
  std::size_t length = 0;
  // Bounds for the second byte, narrowed below for four lead bytes to refuse overlong forms,
  // surrogates and code points past U+10FFFF. E0 80 80 fails, for instance, because 0x80 is below
  // the 0xA0 set for E0.
  unsigned char low = 0x80, high = 0xBF;
  if (first < 0x80) return 1;
  if (first >= 0xC2 && first <= 0xDF) length = 2;
  else if (first >= 0xE0 && first <= 0xEF) {
    length = 3;
    if (first == 0xE0) low = 0xA0;
    if (first == 0xED) high = 0x9F;
  } else if (first >= 0xF0 && first <= 0xF4) {
    length = 4;
    if (first == 0xF0) low = 0x90;
    if (first == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // Has to come before the reads below, since indexing a string_view is unchecked.
  if (at + length > bytes.size()) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
  }
  return length;
}

std::string Shown(std::string_view bytes, bool entities) {
  std::string text;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t length = Utf8Length(bytes, at);
    if (length == 0) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(bytes[at]));
      text += escaped;
      // Moves on by one byte, not by the length the lead byte announced, so a good character after
      // a broken sequence survives: E2 82 41 becomes \xE2\x82A.
      ++at;
      continue;
    }
    if (length == 1 && entities) {
      switch (bytes[at]) {
        case '&': text += "&amp;"; break;
        case '<': text += "&lt;"; break;
        case '>': text += "&gt;"; break;
        case '"': text += "&quot;"; break;
        case '\'': text += "&#39;"; break;
        default: text += bytes[at];
      }
    } else {
      text.append(bytes.substr(at, length));
    }
    at += length;
  }
  return text;
}

}  // namespace

std::string HtmlText(std::string_view bytes) { return Shown(bytes, true); }
std::string Utf8Text(std::string_view bytes) { return Shown(bytes, false); }

}  // namespace provendex
