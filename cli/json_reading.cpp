/*
 * Parses JSON text into a tree of JsonValue by recursive descent. ParseJson asks the Parser for
 * one value and then for the end of the text; Value picks the reader by the first byte, and Object
 * and Array call Value again for what they hold. All readers move one shared position forward, and
 * the first failure stops the whole parse. Each value also keeps its own source text in `raw`,
 * from which Count reads whole numbers exactly.
 */
#include "json_reading.h"

#include <charconv>

namespace provendex::cli {
namespace {

// Bounds the recursion, so that a long run of opening brackets fails with an error instead of
// exhausting the stack. The outermost value has depth 0, so depths 0 to 64 are accepted.
constexpr int kDeepest = 64;

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  bool Value(JsonValue& value, int depth) {
    SkipSpace();
    const std::size_t start = at_;
    if (depth > kDeepest) return Fail("nested too deeply");
    if (at_ >= text_.size()) return Fail("a value is missing");
    bool good = false;
    switch (text_[at_]) {
      case '{': good = Object(value, depth); break;
      case '[': good = Array(value, depth); break;
      case '"': value.kind = JsonValue::Kind::String; good = String(value.text); break;
      case 't': good = Word("true", value, JsonValue::Kind::Boolean); break;
      case 'f': good = Word("false", value, JsonValue::Kind::Boolean); break;
      case 'n': good = Word("null", value, JsonValue::Kind::Null); break;
      default: good = Number(value); break;
    }
    // The start was taken after the leading space, so `raw` holds the value alone. For true and
    // false it is the one place that tells them apart, as both get the kind Boolean.
    if (good) value.raw.assign(text_.substr(start, at_ - start));
    return good;
  }

  bool End() {
    SkipSpace();
    return at_ == text_.size() || Fail("more follows the value");
  }

  std::string error;

 private:
  // Keeps the first message: when String fails inside a key, Object's "a key is expected" does not
  // replace the closer reason. Bytes are counted from 1.
  bool Fail(const std::string& why) {
    if (error.empty()) error = why + " at byte " + std::to_string(at_ + 1);
    return false;
  }
  void SkipSpace() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) {
      ++at_;
    }
  }
  bool Take(char c) {
    SkipSpace();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }

  bool Object(JsonValue& value, int depth) {
    value.kind = JsonValue::Kind::Object;
    ++at_;
    // The empty object is settled here, because after a comma the loop insists on a key: {"a":1,}
    // is refused. Repeated keys are all kept, in order.
    if (Take('}')) return true;
    do {
      SkipSpace();
      std::string key;
      if (at_ >= text_.size() || text_[at_] != '"' || !String(key)) return Fail("a key is expected");
      if (!Take(':')) return Fail("':' is expected");
      JsonValue member;
      if (!Value(member, depth + 1)) return false;
      value.members.push_back({std::move(key), std::move(member)});
    } while (Take(','));
    return Take('}') || Fail("'}' is expected");
  }

  bool Array(JsonValue& value, int depth) {
    value.kind = JsonValue::Kind::Array;
    ++at_;
    if (Take(']')) return true;
    do {
      JsonValue item;
      // A closing bracket after a comma is no value, so [1,] fails here.
      if (!Value(item, depth + 1)) return false;
      value.items.push_back(std::move(item));
    } while (Take(','));
    return Take(']') || Fail("']' is expected");
  }

  // What follows the word is not looked at: in "truex" the x is refused by the caller, which
  // expects a comma, a closing bracket or the end.
  bool Word(std::string_view word, JsonValue& value, JsonValue::Kind kind) {
    if (text_.substr(at_, word.size()) != word) return Fail("a value is expected");
    at_ += word.size();
    value.kind = kind;
    return true;
  }

  // Gathers every byte a number may contain, then lets from_chars judge it: "1-2" is gathered
  // whole but converts only as far as "1" and is refused. The double is dropped; the text in `raw`
  // is what remains.
  bool Number(JsonValue& value) {
    const std::size_t start = at_;
    while (at_ < text_.size() && std::string_view("+-0123456789.eE").find(text_[at_]) != std::string_view::npos) ++at_;
    double number = 0;
    const auto [end, failure] = std::from_chars(text_.data() + start, text_.data() + at_, number);
    if (at_ == start || failure != std::errc{} || end != text_.data() + at_) return Fail("a value is expected");
    value.kind = JsonValue::Kind::Number;
    return true;
  }

  bool Hex4(unsigned& code) {
    if (at_ + 4 > text_.size()) return Fail("\\u needs four hex digits");
    // All four digits must be consumed: "12g4" stops at the g and fails.
    const auto [end, failure] = std::from_chars(text_.data() + at_, text_.data() + at_ + 4, code, 16);
    if (failure != std::errc{} || end != text_.data() + at_ + 4) return Fail("\\u needs four hex digits");
    at_ += 4;
    return true;
  }

  // Spreads the code over one to four bytes, six bits in each following byte: 0xE9 becomes 0xC3
  // 0xA9.
  static void AppendUtf8(std::string& out, unsigned code) {
    if (code < 0x80) {
      out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (code >> 6)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (code >> 12)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (code >> 18)));
      out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }

  bool Escape(std::string& out) {
    if (at_ >= text_.size()) return Fail("the string does not end");
    const char c = text_[at_++];
    switch (c) {
      case '"': case '\\': case '/': out.push_back(c); return true;
      case 'b': out.push_back('\b'); return true;
      case 'f': out.push_back('\f'); return true;
      case 'n': out.push_back('\n'); return true;
      case 'r': out.push_back('\r'); return true;
      case 't': out.push_back('\t'); return true;
      case 'u': break;
      default: return Fail("an unknown escape");
    }
    unsigned code = 0;
    if (!Hex4(code)) return false;
    if (code >= 0xD800 && code <= 0xDBFF && text_.substr(at_, 2) == "\\u") {
      const std::size_t back = at_;
      at_ += 2;
      unsigned low = 0;
      if (!Hex4(low)) return false;
      if (low >= 0xDC00 && low <= 0xDFFF) {
        AppendUtf8(out, 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00));
        return true;
      }
      // The second escape was no low half. Stepping back lets the check below report the lone high
      // half at its own place.
      at_ = back;
    }
    // A lone \udc80 to \udcff is a byte that was no UTF-8 of its own.
    if (code >= 0xDC80 && code <= 0xDCFF) {
      out.push_back(static_cast<char>(code - 0xDC00));
      return true;
    }
    if (code >= 0xD800 && code <= 0xDFFF) return Fail("a lone surrogate");
    AppendUtf8(out, code);
    return true;
  }

  // Appends to `out`, so the caller passes an empty string. Bytes from 0x80 up are copied without
  // a check of their UTF-8; the cast to unsigned keeps them from comparing as negative, and so as
  // control bytes, where char is signed.
  bool String(std::string& out) {
    ++at_;  // the opening quote
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '"') return true;
      if (c == '\\') {
        if (!Escape(out)) return false;
      } else if (static_cast<unsigned char>(c) < 0x20) {
        return Fail("a control byte in a string");
      } else {
        out.push_back(c);
      }
    }
    return Fail("the string does not end");
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

// Of repeated keys the first wins. The pointer is into `members` and lasts only while they are
// unchanged; a value that is no object has none and gives null.
const JsonValue* JsonValue::Find(std::string_view key) const {
  for (const auto& [name, value] : members) {
    if (name == key) return &value;
  }
  return nullptr;
}

// Reads `raw` rather than a double, which would round 9007199254740993. "1.0", "1e3", "-1" and
// numbers beyond 64 bits give nothing.
std::optional<std::uint64_t> JsonValue::Count() const {
  if (kind != Kind::Number) return std::nullopt;
  std::uint64_t count = 0;
  const auto [end, failure] = std::from_chars(raw.data(), raw.data() + raw.size(), count);
  if (failure != std::errc{} || end != raw.data() + raw.size()) return std::nullopt;
  return count;
}

// `error` is written only on failure, and a value read well but followed by more text is a failure
// too.
std::optional<JsonValue> ParseJson(std::string_view text, std::string& error) {
  Parser parser(text);
  JsonValue value;
  if (!parser.Value(value, 0) || !parser.End()) {
    error = parser.error;
    return std::nullopt;
  }
  return value;
}

}  // namespace provendex::cli
