// provendex-cli bag [--digest=KIND,...] [--info 'Label: value']... FOLDER:
// turns FOLDER into a bag in place; with --update, rewrites the manifests of
// the bag FOLDER after its payload changed.

#include <cstdio>
#include <ctime>

#include "bag_verbs.h"
#include "provendex/bag_making.h"
#include "standard_output.h"
#include "verb_arguments.h"

namespace provendex::cli {
namespace {

// "sha512,sha256" as kinds; false after a usage error names the word.
bool ParseKinds(const std::string& text, std::vector<DigestAlgorithm>& kinds, std::string& error) {
  // For "sha512,sha256" the words end at 6 and 13, and start becomes 7, then 14, which ends the
  // loop. Because the test is <=, an empty text or a trailing comma still yields one empty word
  // for ParseDigestAlgorithm() to judge. A kind named twice is added twice.
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    const auto kind = ParseDigestAlgorithm(word);
    if (!kind) {
      error = "unknown digest kind '" + word + "' (known: " + KnownDigestAlgorithmNames() + ")";
      return false;
    }
    kinds.push_back(*kind);
    start = end + 1;
  }
  return true;
}

// "Label: value"; the label without blanks at its ends, one line.
bool ParseInfo(const std::string& text, BagInfoField& field, std::string& error) {
  // The first colon splits, so the value may hold more of them.
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos || text.find_first_of("\r\n") != std::string::npos) {
    error = "--info takes 'Label: value' on one line, not '" + text + "'";
    return false;
  }
  field.label = text.substr(0, colon);
  // Blanks before the value go, those after it stay; with nothing but blanks the value is empty,
  // which is accepted.
  const std::size_t valueStart = text.find_first_not_of(" \t", colon + 1);
  field.value = valueStart == std::string::npos ? std::string() : text.substr(valueStart);
  const std::size_t first = field.label.find_first_not_of(" \t");
  const std::size_t last = field.label.find_last_not_of(" \t");
  if (first == std::string::npos) {
    error = "--info '" + text + "' has no label";
    return false;
  }
  // For " Title : x" first is 1 and last is 5, so five characters are kept.
  field.label = field.label.substr(first, last - first + 1);
  return true;
}

std::string Today() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  ::localtime_r(&now, &parts);
  // Ten characters and the closing zero fit for a four-digit year; the day is that of the local
  // time zone.
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &parts);
  return text;
}

}  // namespace

int BagVerb(const std::vector<std::string>& arguments) {
  const VerbArguments parsed = ParseVerbArguments(
      arguments, {{"--quiet", "-q"}, {"--update", ""}, {"--digest", "", true}, {"--info", "", true}});
  if (parsed.help) return VerbHelp();
  if (!parsed.error.empty()) return VerbUsageError("bag", parsed.error);
  if (parsed.operands.size() != 1) return VerbUsageError("bag", "name one folder");
  BagMakingOptions options;
  options.softwareAgent = "provendex-cli " PROVENDEX_VERSION;
  options.date = Today();
  std::string error;
  // `values` holds the last --digest only, so a repeated one replaces the earlier list. Without
  // the option options.kinds stays empty.
  if (const auto digest = parsed.values.find("--digest"); digest != parsed.values.end()) {
    if (!ParseKinds(digest->second, options.kinds, error)) return VerbUsageError("bag", error);
  }
  if (const auto infos = parsed.allValues.find("--info"); infos != parsed.allValues.end()) {
    // Each --info counts, in the order given, unlike --digest.
    for (const std::string& text : infos->second) {
      BagInfoField field;
      if (!ParseInfo(text, field, error)) return VerbUsageError("bag", error);
      options.info.push_back(std::move(field));
    }
  }
  const std::string& folder = parsed.operands[0];
  const bool update = parsed.Has("--update");
  // Refused here, before UpdateBag() or MakeBag() is called on the folder.
  if (update && !options.info.empty()) return VerbUsageError("bag", "--info is for a new bag, not with --update");
  const BagMakingResult result = update ? UpdateBag(folder, options) : MakeBag(folder, options);
  // Told before the outcome is looked at, so these names appear whether or not the bag was made.
  for (const std::string& file : result.unreadable) std::fprintf(stderr, "provendex-cli: cannot read %s\n", NameOnOneLine(file).c_str());
  if (!result.made) {
    std::fprintf(stderr, "provendex-cli: %s\n", result.error.c_str());
    // Files that could not be read make the failure status 1; without them it is 2.
    return result.unreadable.empty() ? kVerbFailed : kVerbProblems;
  }
  std::fprintf(stderr, "%s: %s, %s, %s\n", folder.c_str(), update ? "manifests rewritten" : "bag made",
               CountOf(result.files, "file", "files").c_str(), SizeText(result.bytes).c_str());
  return kVerbClean;
}

}  // namespace provendex::cli
