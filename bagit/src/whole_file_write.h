// Writing a file of a bag so that it is never seen half-written: the bytes
// go to a new file beside it, reach the disk, and then take its name.
#pragma once

#include <string>
#include <string_view>

namespace provendex {

// false with `error` saying why; the file at `path` is then as it was.
bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string& error);

}  // namespace provendex
