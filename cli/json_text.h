// JSON text for the verbs' --json output. Names are byte strings: bytes
// that form valid UTF-8 are written as they are, and every other byte XX as
// the escape \udcXX, the surrogate escape, which os.fsencode in Python turns
// back into the byte.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace provendex::cli {

// The JSON string for `bytes`, quotes included.
std::string JsonString(std::string_view bytes);

// Builds one JSON object, key by key, in the order given.
class JsonObject {
 public:
  JsonObject& Add(std::string_view key, std::string_view text);
  JsonObject& Add(std::string_view key, std::uint64_t number);
  JsonObject& Add(std::string_view key, double number);
  // An array of strings.
  JsonObject& Add(std::string_view key, const std::vector<std::string>& texts);
  // A value written already as JSON.
  JsonObject& AddRaw(std::string_view key, std::string_view json);
  // The object, closed, without a line feed.
  std::string Text() const { return text_ + "}"; }

 private:
  void Key(std::string_view key);
  std::string text_ = "{";
};

}  // namespace provendex::cli
