/*
 * Builds JSON text by appending to strings. JsonString walks its input one UTF-8 sequence at a
 * time and escapes what cannot stand as it is. JsonObject puts each key, then its value, onto
 * text_, which begins as an open brace; Text() adds the closing brace to a copy, so more members
 * can follow a call to it. Keys are not compared: one added twice is written twice.
 */
#include "json_text.h"

#include <cstdio>

namespace provendex::cli {
namespace {

// The length of the valid UTF-8 sequence at the start of `bytes`, or 0 when
// there is none: no overlong form, no surrogate, nothing past U+10FFFF.
std::size_t Utf8SequenceLength(std::string_view bytes) {
  // `bytes` must hold at least one byte, since the lead is read before any size is checked.
  const auto byte = [&bytes](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;  // the range the second byte may take
  if (lead < 0x80) return 1;
  // 0xC0 and 0xC1 are left out, as they could begin only overlong forms.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
  } else {
    return 0;
  }
  // This must come before byte(1) is read; a sequence cut off at the end counts as invalid.
  if (bytes.size() < length) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

void AppendEscape(std::string& out, const char* format, unsigned value) {
  char escape[8];
  std::snprintf(escape, sizeof escape, format, value);
  out += escape;
}

}  // namespace

std::string JsonString(std::string_view bytes) {
  std::string out = "\"";
  out.reserve(bytes.size() + 2);
  for (std::size_t i = 0; i < bytes.size();) {
    const unsigned char byte = static_cast<unsigned char>(bytes[i]);
    const std::size_t length = Utf8SequenceLength(bytes.substr(i));
    if (length == 0) {
      AppendEscape(out, "\\udc%02x", byte);
      ++i;
    } else if (byte == '"' || byte == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(byte));
      ++i;
    } else if (byte < 0x20) {
      AppendEscape(out, "\\u%04x", byte);
      ++i;
    } else {
      out.append(bytes.substr(i, length));
      i += length;
    }
  }
  out.push_back('"');
  return out;
}

void JsonObject::Key(std::string_view key) {
  // A size of 1 is the bare opening brace, so the first key gets no comma.
  if (text_.size() > 1) text_ += ", ";
  text_ += JsonString(key);
  text_ += ": ";
}

JsonObject& JsonObject::Add(std::string_view key, std::string_view text) {
  Key(key);
  text_ += JsonString(text);
  return *this;
}

JsonObject& JsonObject::Add(std::string_view key, std::uint64_t number) {
  Key(key);
  text_ += std::to_string(number);
  return *this;
}

JsonObject& JsonObject::Add(std::string_view key, double number) {
  Key(key);
  // Milliseconds by hand: printf would write the locale's decimal comma.
  const auto milliseconds = static_cast<std::uint64_t>(number * 1000.0 + 0.5);
  // For 1.2346 the sum is 1235.1, cut to 1235, which gives "1" and ".235". The number must not be
  // negative, since the cast to unsigned needs a value in range.
  char fraction[8];
  std::snprintf(fraction, sizeof fraction, ".%03u", static_cast<unsigned>(milliseconds % 1000));
  text_ += std::to_string(milliseconds / 1000);
  text_ += fraction;
  return *this;
}

JsonObject& JsonObject::Add(std::string_view key, const std::vector<std::string>& texts) {
  Key(key);
  text_ += '[';
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) text_ += ", ";
    text_ += JsonString(texts[i]);
  }
  text_ += ']';
  return *this;
}

// `json` is not checked: it must be one whole value, or the object is broken.
JsonObject& JsonObject::AddRaw(std::string_view key, std::string_view json) {
  Key(key);
  text_ += json;
  return *this;
}

}  // namespace provendex::cli
