/*
 * Turns a folder into a bag in place, and renews the manifests of an existing bag. MakeBag moves
 * the contents under data/ with a journal to resume from, digests them, and writes payload
 * manifests, bag-info.txt, tag manifests and bagit.txt in that order. UpdateBag leaves the payload
 * where it is and shares the digesting and manifest steps. The texts of tag files travel in a map
 * from name to content, from which the tag manifests are computed. Errors end up in the
 * BagMakingResult, and made becomes true only after the last write.
 */
#include "provendex/bag_making.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <optional>

#include "manifest_names.h"
#include "payload_walk.h"
#include "provendex/bag_lines.h"
#include "provendex/multi_kind_digests.h"
#include "provendex/streaming_digest.h"
#include "provendex/tag_file_text.h"
#include "whole_file_write.h"

namespace provendex {
namespace {

// Where the payload gathers before it takes the name data: a folder named
// data among the contents moves like any other entry.
constexpr const char* kStagingFolder = ".provendex-bagging.data";

// Uses lstat, so a link that leads nowhere still exists and will not be overlooked when entries
// are moved.
bool Exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// Reads errno, so it has to be called before anything else can change it.
std::string SystemError(const std::string& what) { return what + ": " + std::strerror(errno); }

// The names in `folder`, sorted, without . and ..; none when it cannot be listed.
std::optional<std::vector<std::string>> EntriesOf(const std::string& folder, std::string& error) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) {
    error = SystemError("cannot list " + folder);
    return std::nullopt;
  }
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

// Moves every entry of `folder` under data/, recording the moves first; a
// journal left by a run that was cut short is finished.
bool MovePayload(const std::string& folder, std::string& error) {
  // There are two ways in: a journal from an earlier run supplies the names, or the folder is
  // listed and a journal written. Both then share the moving loop, which can be repeated because
  // it skips what has already gone.
  const std::string journal = folder + "/" + kBaggingJournal;
  const std::string staging = folder + "/" + kStagingFolder;
  std::vector<std::string> names;
  if (Exists(journal)) {
    std::string bytes;
    if (!ReadTagFileBytes(journal, bytes, error)) {
      error = "cannot read " + journal + ": " + error;
      return false;
    }
    // Names were encoded when written, so one that contains a line feed still takes a single line
    // and is restored here.
    for (const std::string& line : SplitTagLines(bytes)) names.push_back(DecodeBagPath(line));
  } else {
    const auto entries = EntriesOf(folder, error);
    if (!entries) return false;
    std::string text;
    for (const std::string& name : *entries) {
      // Both are this code's own. A staging folder can be left by a run that stopped before its
      // journal was written.
      if (name == kBaggingJournal || name == kStagingFolder) continue;
      names.push_back(name);
      text += EncodeBagPath(name) + "\n";
    }
    // An existing staging folder is accepted for that same reason.
    if (::mkdir(staging.c_str(), 0777) != 0 && errno != EEXIST) {
      error = SystemError("cannot make " + staging);
      return false;
    }
    // Written before the first rename, so that at no time has an entry moved without being
    // recorded.
    if (!WriteWholeFile(journal, text, error)) return false;
  }
  // With a journal but no staging folder, the earlier run had already renamed it to data, and
  // there is nothing left to move.
  if (Exists(staging)) {
    for (const std::string& name : names) {
      const std::string from = folder + "/" + name;
      const std::string to = staging + "/" + name;
      if (!Exists(from)) continue;  // moved by the run before
      // rename would replace an existing file without a word, so a clash stops the move instead.
      if (Exists(to)) {
        error = "cannot move " + from + ": " + to + " exists already";
        return false;
      }
      if (::rename(from.c_str(), to.c_str()) != 0) {
        error = SystemError("cannot move " + from + " to " + to);
        return false;
      }
    }
    // The name is free by now, because an entry called data was moved like the rest: its files end
    // up under data/data.
    if (::rename(staging.c_str(), (folder + "/data").c_str()) != 0) {
      error = SystemError("cannot rename " + staging + " to " + folder + "/data");
      return false;
    }
  }
  return true;
}

// The payload's files digested in every kind; false (with the files that
// could not be read) when one could not.
bool DigestPayload(const std::string& folder, const std::vector<DigestAlgorithm>& kinds,
                   std::vector<MultiKindJob>& jobs, std::vector<std::string>& relative, BagMakingResult& result) {
  // Fills jobs and relative side by side, with the same index for the same file. Problems met by
  // the walk and files that would not open go into one list, so the caller learns of all of them
  // at once.
  const PayloadWalk walk = WalkPayload(folder, "data");
  for (const PayloadProblem& problem : walk.problems) result.unreadable.push_back(problem.path + ": " + problem.reason);
  for (const PayloadFile& file : walk.files) {
    MultiKindJob job;
    job.path = folder + "/" + file.path;
    job.kinds = kinds;
    jobs.push_back(std::move(job));
    relative.push_back(file.path);
  }
  DigestEveryKind(jobs);
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    if (!jobs[i].opened) result.unreadable.push_back(relative[i] + ": " + DigestErrorText(jobs[i].errorNumber));
    // These bytes and the file count below are what OxumOf later writes into bag-info.txt.
    result.bytes += jobs[i].bytes;
  }
  result.files = jobs.size();
  return result.unreadable.empty();
}

// Writes one manifest per kind over `files` (their digests in `jobs`);
// returns the names and texts written, for the tag manifests.
bool WriteManifests(const std::string& folder, const std::vector<DigestAlgorithm>& kinds,
                    const std::vector<MultiKindJob>& jobs, const std::vector<std::string>& relative,
                    std::map<std::string, std::string>& written, std::string& error) {
  // digests[k] belongs to kinds[k] because each job was given this same list. Every job must have
  // been opened, which DigestPayload's success ensures; otherwise it might hold no digests.
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    std::string text;
    for (std::size_t i = 0; i < jobs.size(); ++i) text += jobs[i].digests[k] + "  " + EncodeBagPath(relative[i]) + "\n";
    const std::string name = ManifestFileNameOf(true, kinds[k]);
    if (!WriteWholeFile(folder + "/" + name, text, error)) return false;
    // Moved only after the file is written, since the text is needed for both.
    written[name] = std::move(text);
  }
  return true;
}

// The payload digested and its manifests written; `unreadableError` is the
// error when a file of it could not be read (and nothing is written).
bool WritePayloadManifests(const std::string& folder, const std::vector<DigestAlgorithm>& kinds,
                           std::map<std::string, std::string>& written, BagMakingResult& result,
                           const char* unreadableError) {
  std::vector<MultiKindJob> jobs;
  std::vector<std::string> relative;
  if (!DigestPayload(folder, kinds, jobs, relative, result)) {
    result.error = unreadableError;
    return false;
  }
  return WriteManifests(folder, kinds, jobs, relative, written, result.error);
}

// Digests the texts in memory and not the files on disk, which lets MakeBag list bagit.txt before
// that file exists. The map also keeps the lines in order of name.
bool WriteTagManifests(const std::string& folder, const std::vector<DigestAlgorithm>& kinds,
                       const std::map<std::string, std::string>& tagFiles, std::string& error) {
  for (const DigestAlgorithm kind : kinds) {
    std::string text;
    for (const auto& [name, bytes] : tagFiles) {
      text += DigestOfBytes(kind, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) + "  " +
              EncodeBagPath(name) + "\n";
    }
    if (!WriteWholeFile(folder + "/" + ManifestFileNameOf(false, kind), text, error)) return false;
  }
  return true;
}

// For three files of 1500 bytes together this gives "1500.3".
std::string OxumOf(const BagMakingResult& result) {
  return std::to_string(result.bytes) + "." + std::to_string(result.files);
}

// Sorted first because std::unique removes only neighbouring repeats. A kind given twice would
// otherwise be digested and written twice.
std::vector<DigestAlgorithm> UniqueKinds(std::vector<DigestAlgorithm> kinds) {
  std::sort(kinds.begin(), kinds.end());
  kinds.erase(std::unique(kinds.begin(), kinds.end()), kinds.end());
  return kinds;
}

}  // namespace

// The journal stays until bagit.txt is written, so after a failure at any step between, a further
// call skips the moves already made and carries on.
BagMakingResult MakeBag(const std::string& folder, const BagMakingOptions& options) {
  BagMakingResult result;
  struct stat folderInfo {};
  if (::stat(folder.c_str(), &folderInfo) != 0 || !S_ISDIR(folderInfo.st_mode)) {
    result.error = folder + " is not a folder";
    return result;
  }
  const std::string journal = folder + "/" + kBaggingJournal;
  // bagit.txt together with a journal means the earlier run stopped just before removing the
  // journal, so it is finished and not refused.
  if (Exists(folder + "/bagit.txt") && !Exists(journal)) {
    result.error = folder + " is a bag already (bag --update rewrites its manifests)";
    return result;
  }
  // Asked before anything is moved, so a requested kind that cannot be computed leaves the folder
  // untouched.
  for (const DigestAlgorithm kind : options.kinds) {
    std::string reason;
    if (!DigestAlgorithmAvailable(kind, reason)) {
      result.error = std::string(AlgorithmDisplayName(kind)) + " cannot be computed here: " + reason;
      return result;
    }
  }
  if (!MovePayload(folder, result.error)) return result;
  const std::vector<DigestAlgorithm> kinds =
      UniqueKinds(options.kinds.empty() ? std::vector{DigestAlgorithm::Sha512, DigestAlgorithm::Sha256} : options.kinds);
  std::map<std::string, std::string> tagFiles;
  // On failure the payload stays under data/ with the journal beside it, and no bagit.txt declares
  // the folder a bag.
  if (!WritePayloadManifests(folder, kinds, tagFiles, result,
                             "the bag is not declared: files of its payload cannot be read")) {
    return result;
  }
  std::string info = "Bag-Software-Agent: " + options.softwareAgent + "\nBagging-Date: " + options.date +
                     "\nPayload-Oxum: " + OxumOf(result) + "\n";
  for (const BagInfoField& field : options.info) info += field.label + ": " + field.value + "\n";
  if (!WriteWholeFile(folder + "/bag-info.txt", info, result.error)) return result;
  tagFiles["bag-info.txt"] = info;
  // Put in now so that the tag manifests cover it, although the file itself is written after them.
  tagFiles["bagit.txt"] = BagDeclarationText();
  if (!WriteTagManifests(folder, kinds, tagFiles, result.error)) return result;
  // Declared last: a folder with bagit.txt is a whole bag.
  if (!WriteWholeFile(folder + "/bagit.txt", BagDeclarationText(), result.error)) return result;
  ::unlink(journal.c_str());
  result.made = true;
  return result;
}

// Moves nothing and leaves bagit.txt as it is, so the bag keeps its declared version.
BagMakingResult UpdateBag(const std::string& folder, const BagMakingOptions& options) {
  BagMakingResult result;
  std::string bytes, error;
  BagDeclaration declaration;
  if (!ReadTagFileBytes(folder + "/bagit.txt", bytes, error)) {
    result.error = "cannot read " + folder + "/bagit.txt: " + error;
    return result;
  }
  if (!ParseBagDeclaration(bytes, declaration, error)) {
    result.error = error;
    return result;
  }
  // Paths and labels are written here as UTF-8, which would not fit tag files declared in another
  // encoding.
  if (declaration.encoding != "UTF-8" && declaration.encoding != "utf-8") {
    result.error = "the bag's tag files are in " + declaration.encoding + "; only a UTF-8 bag is updated";
    return result;
  }
  const auto entries = EntriesOf(folder, result.error);
  if (!entries) return result;
  // The kinds of its manifests, unless others are asked for.
  std::vector<DigestAlgorithm> kinds = options.kinds, tagKinds, oldKinds;
  for (const std::string& name : *entries) {
    const auto manifestName = ParseManifestFileName(name);
    const auto kind = manifestName ? ManifestKind(manifestName->kindName) : std::nullopt;
    // Kinds that are not known are ignored, and their manifest files are neither rewritten nor
    // removed.
    if (kind) (manifestName->payload ? oldKinds : tagKinds).push_back(*kind);
  }
  // The kinds asked for win, then those the bag has, then the default pair. Tag manifests keep
  // their own kinds: asking for Sha512 on a bag with manifest-sha256.txt and
  // tagmanifest-sha256.txt replaces the first and rewrites the second.
  if (kinds.empty()) kinds = oldKinds;
  if (kinds.empty()) kinds = {DigestAlgorithm::Sha512, DigestAlgorithm::Sha256};
  kinds = UniqueKinds(kinds);
  if (tagKinds.empty()) tagKinds = kinds;
  std::map<std::string, std::string> tagFiles;
  if (!WritePayloadManifests(folder, kinds, tagFiles, result,
                             "the manifests are left as they were: files of the payload cannot be read")) {
    return result;
  }
  // Old payload manifests go only after the new ones are written, so a failure before this point
  // does not leave the bag without any.
  for (const DigestAlgorithm kind : UniqueKinds(oldKinds)) {
    if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) {
      ::unlink((folder + "/" + ManifestFileNameOf(true, kind)).c_str());
    }
  }
  // bag-info.txt keeps every line but Payload-Oxum, which is made anew.
  std::string info;
  // A bag without bag-info.txt is no error. The text stays empty and the new file holds just the
  // Payload-Oxum line.
  if (Exists(folder + "/bag-info.txt") && !ReadTagFileBytes(folder + "/bag-info.txt", info, result.error)) {
    result.error = "cannot read " + folder + "/bag-info.txt: " + result.error;
    return result;
  }
  std::string updated;
  // True while the last labelled line was Payload-Oxum, so that its continuation lines are dropped
  // with it. Continuations of other labels are kept.
  bool continuing = false;
  for (const std::string& line : SplitTagLines(info)) {
    const bool continuation = !line.empty() && (line[0] == ' ' || line[0] == '\t');
    if (continuation && continuing) continue;
    continuing = line.starts_with("Payload-Oxum:");
    if (!continuing) updated += line + "\n";
  }
  updated += "Payload-Oxum: " + OxumOf(result) + "\n";
  if (!WriteWholeFile(folder + "/bag-info.txt", updated, result.error)) return result;
  tagFiles["bag-info.txt"] = updated;
  // The bytes as read, since that file is not rewritten and its digest must match what is on disk.
  tagFiles["bagit.txt"] = bytes;
  if (!WriteTagManifests(folder, UniqueKinds(tagKinds), tagFiles, result.error)) return result;
  result.made = true;
  return result;
}

}  // namespace provendex
