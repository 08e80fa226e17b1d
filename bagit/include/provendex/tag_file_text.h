// Reading a bag's tag files: their bytes in the encoding bagit.txt declares,
// turned into UTF-8, split into lines at LF, CR or CR LF.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace provendex {

// `bytes` in `encoding` (any name iconv knows: UTF-8, ISO-8859-1, UTF-16...)
// as UTF-8 in `text`. UTF-8 itself is taken byte for byte, so that a name
// that is no valid UTF-8 still names its file. false, with `error` saying
// why, when the encoding is not known or the bytes do not decode.
bool DecodeTagFile(std::string_view bytes, const std::string& encoding, std::string& text, std::string& error);

// The lines of `text`, each without its end; a last line without an end is
// a line too, an empty text has none.
std::vector<std::string> SplitTagLines(std::string_view text);

// The whole file at `path` in `bytes`, read as the digests read files (a
// regular file only, opening never blocks); false with `error` set.
bool ReadTagFileBytes(const std::string& path, std::string& bytes, std::string& error);

}  // namespace provendex
