// How the lines of a list file are taken, shared by the list reader and the
// look-ahead across lists: both must take exactly the same entries from a
// file. Internal to the document.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "list_line_reader.h"
#include "provendex/digest_document.h"
#include "provendex/list_layout.h"
#include "provendex/path_rules.h"

namespace provendex {

// Reads from the first line until one decides the file's layout, and makes
// the reader start again from the first byte, taking the bytes as that
// layout wants them. The lines are read as md5sum reads them, every byte
// kept, and the program's own layout is looked for in what its own reading
// keeps of each: a 0x1A or a carriage return in a GNU or BSD list is a byte
// of a name or comment, and decides nothing. Nothing when the file cannot be
// read to the deciding line or again from its start (the reader's
// ReadError() tells a failed read).
std::optional<ListFormat> DecideLayout(ListLineReader& reader);

// A GNU line tells its kind only by its length: a list file's name may say
// which kind of that length it holds (128 digits: SHA-512 or BLAKE2b).
ListFormat WithKindNamedBy(const std::string& path, ListFormat format);

// Where the relative names of a list are resolved: the list's own folder,
// or the folder the document was given for every list.
struct NameBase {
  std::string directory;
  std::string drive;
  PathRules rules;
};
NameBase NameBaseOf(const DigestDocument::Options& options, const std::string& listPath);

// What one line of a file is, by the file's layout.
enum class LineMeaning { Nothing, Comment, Entry, NotUnderstood, EntryOfAnotherShare };

inline bool IsOwnLayout(const ListFormat& format) { return format.layout == ListLayout::Provendex; }

// A GNU or BSD entry is taken apart into `entry`.
LineMeaning MeaningOf(const ListFormat& format, const ListLine& line, ListEntry& entry);

// The name an entry line records, in either layout.
std::string_view RecordedName(const ListFormat& format, const ListLine& line, const ListEntry& entry);

}  // namespace provendex
