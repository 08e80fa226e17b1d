// Text for an HTML page, a notification or a mail: a name's bytes, valid
// UTF-8 or not, shown safely.
#pragma once

#include <string>
#include <string_view>

namespace provendex {

// `bytes` with &, <, >, " and ' as entities; a byte that is not part of
// valid UTF-8 is shown as \xNN, so every name stays readable and distinct.
std::string HtmlText(std::string_view bytes);
// The same without the entities: valid UTF-8 for a D-Bus string or a mail
// header, whatever the name's bytes.
std::string Utf8Text(std::string_view bytes);

}  // namespace provendex
