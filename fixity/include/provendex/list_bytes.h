// A list file's bytes, read whole while its content lock is held shared, as
// every reader of a list reads it: never half rewritten by a save in place.
#pragma once

#include <optional>
#include <string>

namespace provendex {

// The bytes of the file at `path`; nothing, with `error` a sentence naming
// it and the reason, when it cannot be opened or read.
std::optional<std::string> ReadListBytes(const std::string& path, std::string& error);

}  // namespace provendex
