// Reading back the JSON objects the verbs write (json_text.h): enough of
// JSON for reports, and every value's own text kept, so that what is passed
// on is written again byte for byte.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace provendex::cli {

struct JsonMember;

struct JsonValue {
  enum class Kind { Null, Boolean, Number, String, Array, Object };
  Kind kind = Kind::Null;
  std::string raw;   // the value as it was written
  std::string text;  // a string's bytes (\udcXX gives back the byte XX, as JsonString writes one)
  std::vector<JsonValue> items;                              // an array's
  std::vector<JsonMember> members;                           // an object's, in order

  const JsonValue* Find(std::string_view key) const;
  // A whole number of 0 or more, when the value is one.
  std::optional<std::uint64_t> Count() const;
};

// A member of an object: a struct rather than a std::pair, which some
// compilers will not make of a type still being defined.
struct JsonMember {
  std::string name;
  JsonValue value;
};

// One JSON value filling `text` (white space around it allowed); nothing,
// with `error` set, otherwise.
std::optional<JsonValue> ParseJson(std::string_view text, std::string& error);

}  // namespace provendex::cli
