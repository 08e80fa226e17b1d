// Reading a bag's tag files: their bytes in the encoding bagit.txt declares,
// turned into UTF-8, split into lines at LF, CR or CR LF.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace provendex {

// Turns `bytes`, in `encoding` (any name iconv knows: UTF-8, ISO-8859-1,
// UTF-16...), into UTF-8 in place. UTF-8 itself is taken byte for byte, so
// that a name that is no valid UTF-8 still names its file. false, with
// `error` saying why, when the encoding is not known or the bytes do not
// decode.
bool DecodeTagFile(std::string& bytes, const std::string& encoding, std::string& error);

// Calls `each` with every line of `text`, without its end; a last line
// without an end is a line too, an empty text has none.
void ForEachTagLine(std::string_view text, const std::function<void(std::string_view)>& each);
// The same lines, for a small file.
std::vector<std::string> SplitTagLines(std::string_view text);

// The whole file at `path` in `bytes`, read as the digests read files (a
// regular file only, opening never blocks); false with `error` set.
bool ReadTagFileBytes(const std::string& path, std::string& bytes, std::string& error);

}  // namespace provendex
