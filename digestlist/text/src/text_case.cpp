#include "provendex/text_case.h"

#include <climits>
#include <cwchar>
#include <cwctype>

namespace provendex {

std::string FoldedCase(std::string_view text) {
  std::string folded;
  folded.reserve(text.size());
  std::mbstate_t state{};
  std::size_t at = 0;
  while (at < text.size()) {
    const unsigned char byte = static_cast<unsigned char>(text[at]);
    // An ASCII byte at a character boundary is one character in every locale
    // the system offers; tolower keeps the byte-wise lower-casing there.
    if (byte < 0x80) {
      folded.push_back(static_cast<char>(std::tolower(byte)));
      ++at;
      continue;
    }
    wchar_t character = 0;
    const std::size_t length = std::mbrtowc(&character, text.data() + at, text.size() - at, &state);
    char encoded[MB_LEN_MAX];
    std::mbstate_t encodeState{};
    const std::size_t encodedLength =
        (length == static_cast<std::size_t>(-1) || length == static_cast<std::size_t>(-2) || length == 0)
            ? static_cast<std::size_t>(-1)
            : std::wcrtomb(encoded, static_cast<wchar_t>(std::towlower(static_cast<wint_t>(character))),
                           &encodeState);
    if (encodedLength == static_cast<std::size_t>(-1)) {
      // Not a character of this locale (or cut short at the end): the byte
      // is compared as it is, and decoding starts afresh after it.
      folded.push_back(static_cast<char>(byte));
      state = std::mbstate_t{};
      ++at;
      continue;
    }
    folded.append(encoded, encodedLength);
    at += length;
  }
  return folded;
}

}  // namespace provendex
