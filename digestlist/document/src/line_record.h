// A line of the list as the store keeps it. A digest line of the program's
// own layout is taken apart: its digest packed two digits to a byte, its
// timestamp and the folder of its path kept once in tables the lines share
// and named by number, the rest of its path kept as it is. A list of a
// million lines then takes a fraction of the memory of its text. Any other
// line (a comment, or text that is not in the layout) is kept as it is.
// Made back, a line is its text byte for byte.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "shared_texts.h"

namespace provendex {

struct LineTables {
  SharedTexts timestamps;
  SharedTexts folders;
};

// The record of `line`, in `record` (cleared first). May take texts into
// `tables`; throws std::bad_alloc.
void EncodeLine(std::string_view line, LineTables& tables, std::string& record);

// The size in bytes of the record that starts at `record`.
std::size_t RecordSize(const char* record);

// The text of the record that starts at `record`: inside the record itself
// when the line is kept as it is, else made in `scratch`.
std::string_view DecodeLine(const char* record, const LineTables& tables, std::string& scratch);

}  // namespace provendex
