/*
 * Finds names that would clash where case or normalization is ignored. NamesAlike reduces each
 * name to a key with FoldedKey and stores only the key's hash beside a view of the name. When
 * hashes meet, the stored name's key is computed again and compared whole, which trades time for
 * memory. The views point at the caller's text, which must outlive the call.
 */
#include "names_alike.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <functional>
#include <unordered_map>

namespace provendex {
namespace {

// The case-folded NFC form as UTF-16, empty when `name` is no valid UTF-8.
std::u16string FoldedKey(const std::string& name) {
  // Most names are ASCII, whose folded form is their lower case: no need
  // of the normalizer.
  if (std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    std::u16string key(name.size(), u'\0');
    std::transform(name.begin(), name.end(), key.begin(), [](char c) {
      return static_cast<char16_t>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    });
    return key;
  }
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  // This first call only measures: with no room for output it reports an overflow and the length
  // needed, so that one error is expected. The status must then be reset, because ICU functions do
  // nothing when handed a failed one.
  u_strFromUTF8(nullptr, 0, &length, name.data(), static_cast<int32_t>(name.size()), &status);
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return {};
  status = U_ZERO_ERROR;
  std::u16string wide(static_cast<std::size_t>(length), u'\0');
  u_strFromUTF8(reinterpret_cast<UChar*>(wide.data()), length, nullptr, name.data(),
                static_cast<int32_t>(name.size()), &status);
  if (U_FAILURE(status)) return {};
  // Decomposed first, so that folding sees the base letters; then composed.
  const UNormalizer2* nfd = unorm2_getNFDInstance(&status);
  const UNormalizer2* nfc = unorm2_getNFCInstance(&status);
  if (U_FAILURE(status)) return {};
  const auto apply = [&status](const UNormalizer2* form, const std::u16string& text) {
    // Normalizing to NFD makes UTF-16 text at most four times as long, so this room is enough;
    // case folding below needs at most three times.
    std::u16string out(text.size() * 4 + 16, u'\0');
    const int32_t got = unorm2_normalize(form, reinterpret_cast<const UChar*>(text.data()),
                                         static_cast<int32_t>(text.size()), reinterpret_cast<UChar*>(out.data()),
                                         static_cast<int32_t>(out.size()), &status);
    out.resize(U_FAILURE(status) ? 0 : static_cast<std::size_t>(got));
    return out;
  };
  // "É" (U+00C9) becomes E and U+0301, then e and U+0301, then "é" (U+00E9). Full folding also
  // turns "ß" into "ss", so a name with it can match a plain ASCII one.
  std::u16string decomposed = apply(nfd, wide);
  if (U_FAILURE(status)) return {};
  std::u16string folded(decomposed.size() * 3 + 16, u'\0');
  const int32_t foldedLength =
      u_strFoldCase(reinterpret_cast<UChar*>(folded.data()), static_cast<int32_t>(folded.size()),
                    reinterpret_cast<const UChar*>(decomposed.data()), static_cast<int32_t>(decomposed.size()),
                    U_FOLD_CASE_DEFAULT, &status);
  if (U_FAILURE(status)) return {};
  folded.resize(static_cast<std::size_t>(foldedLength));
  std::u16string key = apply(nfc, folded);
  return U_FAILURE(status) ? std::u16string() : key;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> NamesAlike(const std::vector<std::string_view>& names) {
  std::unordered_multimap<std::size_t, std::string_view> namesOfHash;
  std::vector<std::pair<std::string, std::string>> alike;
  const std::hash<std::u16string> hash;
  for (const std::string_view name : names) {
    const std::u16string key = FoldedKey(std::string(name));
    // An empty key means an empty name or one that is not valid UTF-8; neither takes part.
    if (key.empty()) continue;
    const std::size_t keyHash = hash(key);
    bool seen = false;
    const auto [first, last] = namesOfHash.equal_range(keyHash);
    for (auto other = first; other != last && !seen; ++other) {
      if (other->second == name) {
        seen = true;
      } else if (FoldedKey(std::string(other->second)) == key) {
        alike.emplace_back(other->second, name);
        seen = true;
      }
    }
    // Only the first name of each form is stored, and later ones are paired with it: "ab", "Ab",
    // "AB" give ("ab", "Ab") and ("ab", "AB").
    if (!seen) namesOfHash.emplace(keyHash, name);
  }
  return alike;
}

}  // namespace provendex
