/*
 * Checks a bag folder against its own tag files and manifests and gathers what it finds in a
 * BagCheckReport. CheckBag times one BagChecker run, which settles the folder and its declaration
 * first, then loads manifests and fetch.txt, walks data/, and merges the sorted manifest entries
 * with the walk into one stream of paths. Files on that stream are digested in batches and
 * compared with the manifests' digests. Faults of the bag and findings about files collect in two
 * lists, joined only at the end of the run. BagVerdict then puts the finished report into one
 * line.
 */
#include "provendex/bag_check.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <map>
#include <optional>
#include <set>

#include "manifest_entries.h"
#include "manifest_names.h"
#include "names_alike.h"
#include "payload_walk.h"
#include "provendex/bag_lines.h"
#include "provendex/bag_tags.h"
#include "provendex/check_report.h"
#include "provendex/digest_algorithm.h"
#include "provendex/file_digest.h"
#include "provendex/multi_kind_digests.h"
#include "provendex/tag_file_text.h"

namespace provendex {
namespace {

// One manifest file: its kind, whether it lists payload or tag files, and
// its lines once read.
struct Manifest {
  std::string name;  // "manifest-sha256.txt"
  DigestAlgorithm kind;
  bool payload;
  // Digests are kept here as raw bytes, and CompareEveryPath relies on the sorting done at the end
  // of ReadManifests.
  ManifestEntries entries;
};

// Files digested together: enough to keep every core busy, few enough that
// their paths and results take little memory whatever the bag's size.
constexpr std::size_t kFilesPerBatch = 4096;

// What the manifests expect of one file being digested.
struct Expected {
  std::string path;                                        // relative to the bag
  // The first number is an index into manifests_, so that vector must not change once comparing
  // has begun.
  std::vector<std::pair<std::size_t, std::string>> digests;  // manifest, hexadecimal digest
};

// Digests go to bytes when a manifest is read and back to text here, so one written in capitals
// and one in small letters end as the same text for the comparison.
std::string HexOf(std::string_view bytes) {
  return DigestText(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// Expects digits that IsHexDigest has already accepted, because nothing is checked here. An odd
// last digit would be dropped.
bool HexToBytes(std::string_view hex, std::string& bytes) {
  bytes.clear();
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    // Setting bit 0x20 turns a capital into its small letter. For "aF", 'a' gives 10 and 'F'
    // becomes 'f' and gives 15, so the byte is 10 * 16 + 15 = 175.
    const auto value = [](char c) {
      return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
    };
    bytes.push_back(static_cast<char>(value(hex[i]) * 16 + value(hex[i + 1])));
  }
  return true;
}

// A path that ends in a slash has an empty base name, which is why FindBag strips trailing slashes
// before asking.
std::string BaseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Compares the last part only, with letter case kept, so data/x/Thumbs.db matches and
// data/thumbs.db does not.
bool LeftBySystem(const std::string& path) {
  const std::string base = BaseName(path);
  return base == "Thumbs.db" || base == ".DS_Store";
}

// Serves one run over one bag: the lists and sets below are filled once and never reset between
// runs.
class BagChecker {
 public:
  BagChecker(BagCheckReport& report, const BagCheckOptions& options) : report_(report), options_(options) {}

  // The order matters. The declaration gives the encoding for all later tag files, ReadFetch must
  // fill toFetch_ before CheckDataFolder asks whether a missing data folder is excusable, and the
  // payload totals must stand before CheckBagInfo compares them.
  void Run(const std::string& given) {
    if (!FindBag(given)) return;
    report_.isBag = true;
    FindManifests();
    ReadManifests();
    ReadFetch();
    PayloadWalk walk;
    // Without a data folder the walk stays empty, so every payload path a manifest lists comes out
    // as missing or not fetched.
    if (CheckDataFolder()) walk = WalkPayload(folder_, "data");
    for (const PayloadProblem& problem : walk.problems) {
      Fault(problem.path + " " + problem.reason);
      // Remembered so that CompareEveryPath does not report the same path a second time as
      // missing.
      notDigestible_.insert(problem.path);
    }
    for (const PayloadFile& file : walk.files) report_.payloadBytes += file.size;
    report_.payloadFiles = walk.files.size();
    CheckBagInfo();
    WarnAboutNames(walk);
    CompareEveryPath(walk);
    Sort();
  }

 private:
  // The whole message goes where a file finding has its path, and the reason stays empty.
  void Fault(std::string text) { faults_.push_back({BagFindingKind::Bag, std::move(text), {}}); }
  void Finding(BagFindingKind kind, const std::string& path, std::string reason = {}) {
    fileFindings_.push_back({kind, path, std::move(reason)});
  }
  void Warn(std::string text) { report_.warnings.push_back(std::move(text)); }
  std::string Path(const std::string& relative) const { return folder_ + "/" + relative; }
  // Decides whether a line repeated with the same digest is a fault or only a warning.
  bool Version10() const { return declaration_.major >= 1; }

  // The bag's folder, and its declaration.
  bool FindBag(const std::string& given) {
    // Trailing slashes go, but a lone "/" is kept because the loop stops at one character.
    std::string folder = given;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    struct stat info {};
    // The bag may also be named by its bagit.txt: "bags/a/bagit.txt" becomes "bags/a", "bagit.txt"
    // becomes "." and "/bagit.txt" becomes "/". A folder that happens to be called bagit.txt is
    // taken as the bag folder itself.
    if (BaseName(folder) == "bagit.txt" && ::stat(folder.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) {
      const std::size_t slash = folder.rfind('/');
      folder = slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
    }
    // Set before the checks below, so that a report of failure names the folder too.
    report_.folder = folder;
    folder_ = folder;
    if (::stat(folder.c_str(), &info) != 0) {
      report_.failure = "cannot open " + folder + ": " + std::strerror(errno);
      return false;
    }
    if (!S_ISDIR(info.st_mode)) {
      report_.failure = folder + " is not a folder, nor a bag's bagit.txt";
      return false;
    }
    const std::string declarationPath = Path("bagit.txt");
    // lstat looks at the entry itself, so a link that leads nowhere counts as present here and is
    // left for the read to report.
    if (::lstat(declarationPath.c_str(), &info) != 0) {
      report_.failure = folder + " is not a bag: it holds no bagit.txt";
      return false;
    }
    if (S_ISDIR(info.st_mode)) {
      report_.failure = folder + " is not a bag: its bagit.txt is a folder";
      return false;
    }
    std::string bytes, error;
    if (!ReadTagFileBytes(declarationPath, bytes, error)) {
      report_.failure = "cannot read " + declarationPath + ": " + error;
      return false;
    }
    if (!ParseBagDeclaration(bytes, declaration_, error)) {
      // Checked further as a bag of the current version in UTF-8, so that
      // every other fault is named too.
      Fault(error);
      declaration_ = BagDeclaration{"1.0", "UTF-8", 1, 0};
    }
    report_.version = declaration_.version;
    return true;
  }

  // Only kinds that are known and can be computed here enter manifests_. Everything passed over
  // leaves a warning or a fault behind.
  void FindManifests() {
    DIR* dir = ::opendir(folder_.c_str());
    if (dir == nullptr) {
      Fault("cannot list the bag's folder: " + std::string(std::strerror(errno)));
      return;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) names.emplace_back(entry->d_name);
    ::closedir(dir);
    // readdir gives names in no fixed order. Sorting makes the order of manifests_, and of the
    // messages that follow it, the same on each run.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      const std::optional<ManifestFileName> manifestName = ParseManifestFileName(name);
      if (!manifestName) continue;
      const bool payload = manifestName->payload;
      const std::string& kindName = manifestName->kindName;
      const std::optional<DigestAlgorithm> kind = ManifestKind(kindName);
      if (!kind) {
        Warn(name + ": the digest kind " + kindName + " is not known (" + KnownDigestAlgorithmNames() +
             "); passed over");
        continue;
      }
      std::string reason;
      // A known kind that cannot be computed is a fault and not a warning, since the bag's own
      // claim then goes unchecked.
      if (!DigestAlgorithmAvailable(*kind, reason)) {
        Fault(name + ": " + std::string(AlgorithmDisplayName(*kind)) + " cannot be computed here: " + reason);
        continue;
      }
      // The entries are told the digest size in bytes up front, which is the size HexToBytes
      // yields for a digest of the length ReadManifests demands.
      manifests_.push_back({name, *kind, payload, ManifestEntries(AlgorithmDigestSize(*kind))});
    }
    // Payload manifests passed over above do not count, so this can come on top of a fault about
    // the kind.
    if (std::none_of(manifests_.begin(), manifests_.end(), [](const Manifest& m) { return m.payload; })) {
      Fault("no payload manifest (manifest-ALG.txt) of a known digest kind");
    }
  }

  // The lines of the tag file `name`, decoded; none (and a fault) when it
  // cannot be read or does not decode.
  std::optional<std::vector<std::string>> TagLines(const std::string& name) {
    std::string text, error;
    if (!ReadTagFileBytes(Path(name), text, error) || !DecodeTagFile(text, declaration_.encoding, error)) {
      Fault(name + " cannot be read: " + error);
      return std::nullopt;
    }
    return SplitTagLines(text);
  }

  // Why a listed path cannot be taken, or empty.
  std::string PathFault(const std::string& where, const std::string& path, bool payload) {
    // Asked first and for tag files as well. The data/ rule below is for payload paths alone, and
    // its slash is part of the test, so "database/x" is refused.
    if (const std::string reason = PathLeavingBagReason(path); !reason.empty()) {
      return where + ": the path " + path + " " + reason + "; no file outside the bag is opened";
    }
    if (payload && !path.starts_with("data/")) return where + ": the path " + path + " is not in data/";
    return {};
  }

  // Turns each manifest's text into sorted entries without repeats, the state the merge in
  // CompareEveryPath needs. A bad line is reported and left out, and the lines after it are still
  // read.
  void ReadManifests() {
    for (Manifest& manifest : manifests_) {
      std::string text, error;
      if (!ReadTagFileBytes(Path(manifest.name), text, error) ||
          !DecodeTagFile(text, declaration_.encoding, error)) {
        Fault(manifest.name + " cannot be read: " + error);
        continue;
      }
      const std::size_t hexLength = AlgorithmHexLength(manifest.kind);
      std::uint32_t lineNumber = 0;
      std::string digestBytes;
      ForEachTagLine(text, [&](std::string_view line) {
        // Counted before blank lines are skipped, so the number in a message is the line's place
        // in the file.
        ++lineNumber;
        const std::string where = manifest.name + " line " + std::to_string(lineNumber);
        if (line.find_first_not_of(" \t") == std::string_view::npos) return;
        std::optional<ManifestLine> parsed = ParseManifestLine(line);
        if (!parsed) return Fault(where + ": not a digest and a path");
        // Must come before HexToBytes, which takes any characters for digits, and keeps every
        // stored digest at the one size the entries were made for.
        if (!IsHexDigest(parsed->digest, hexLength)) {
          return Fault(where + ": the digest is not " + std::to_string(hexLength) + " hexadecimal digits");
        }
        // Only a warning: ParseManifestLine has already taken the marker off, so the path is
        // usable.
        if (parsed->binaryMarker) Warn(where + ": the path " + parsed->path + " bears md5sum's binary marker *");
        // A refused path never becomes an entry, so the comparison later neither opens it nor
        // calls it missing.
        if (std::string fault = PathFault(where, parsed->path, manifest.payload); !fault.empty()) {
          return Fault(std::move(fault));
        }
        HexToBytes(parsed->digest, digestBytes);
        manifest.entries.Add(parsed->path, digestBytes, lineNumber);
      });
      // Swapping with an empty string gives the text's memory back before the sort, where clear()
      // could keep it reserved.
      std::string().swap(text);
      // Two different digests for one path are a fault in every version. The same digest twice is
      // a fault from version 1.0 on and a warning in, say, 0.97.
      manifest.entries.SortAndDropRepeats([&](std::string_view path, std::uint32_t line, bool sameDigest) {
        const std::string where = manifest.name + " line " + std::to_string(line) + ": " + std::string(path);
        if (!sameDigest) {
          Fault(where + " is listed again with another digest");
        } else if (Version10()) {
          Fault(where + " is listed twice");
        } else {
          Warn(where + " is listed twice");
        }
      });
    }
  }

  // fetch.txt is optional. Its paths excuse absent files: they turn Missing into NotFetched and
  // allow a bag without a data folder.
  void ReadFetch() {
    struct stat info {};
    if (::lstat(Path("fetch.txt").c_str(), &info) != 0) return;
    const auto lines = TagLines("fetch.txt");
    if (!lines) return;
    for (std::size_t i = 0; i < lines->size(); ++i) {
      const std::string& line = (*lines)[i];
      if (line.find_first_not_of(" \t") == std::string::npos) continue;
      const std::string where = "fetch.txt line " + std::to_string(i + 1);
      // URL LENGTH PATH: the path is what follows the second run of blanks.
      const std::size_t urlEnd = line.find_first_of(" \t");
      // Each search passes npos on to the next, so the single test of pathStart catches a line
      // that ends too early. In "u 12 data/a b" the URL ends at 1, the length runs from 2 to 4 and
      // the path starts at 5, its own blank included.
      const std::size_t lengthStart = urlEnd == std::string::npos ? urlEnd : line.find_first_not_of(" \t", urlEnd);
      const std::size_t lengthEnd =
          lengthStart == std::string::npos ? lengthStart : line.find_first_of(" \t", lengthStart);
      const std::size_t pathStart =
          lengthEnd == std::string::npos ? lengthEnd : line.find_first_not_of(" \t", lengthEnd);
      if (pathStart == std::string::npos) {
        Fault(where + ": not a URL, a length and a path");
        continue;
      }
      std::string path = DecodeBagPath(std::string_view(line).substr(pathStart));
      // Manifest paths lose a leading "./" in the same way, and without this the lookup in
      // toFetch_ would miss them.
      if (path.starts_with("./")) path.erase(0, 2);
      if (std::string fault = PathFault(where, path, true); !fault.empty()) {
        Fault(std::move(fault));
        continue;
      }
      toFetch_.insert(path);
    }
  }

  // Tells Run whether there is a folder to walk. As lstat does not follow links, a symbolic link
  // called data is reported as not being a folder.
  bool CheckDataFolder() {
    struct stat info {};
    if (::lstat(Path("data").c_str(), &info) != 0) {
      // A bag whose payload is all still to be fetched has none yet.
      if (toFetch_.empty()) Fault("the bag has no data folder");
      return false;
    }
    if (!S_ISDIR(info.st_mode)) {
      Fault("data is not a folder");
      return false;
    }
    return true;
  }

  // Uses the totals Run has taken from the walk, which are sizes and not bytes digested, so a
  // wrong Payload-Oxum shows up without reading the payload.
  void CheckBagInfo() {
    struct stat info {};
    if (::lstat(Path("bag-info.txt").c_str(), &info) != 0) return;
    const auto lines = TagLines("bag-info.txt");
    if (!lines) return;
    std::vector<std::string> errors;
    const std::vector<BagInfoField> fields = ParseBagInfo(*lines, errors);
    for (const std::string& error : errors) Fault("bag-info.txt " + error);
    for (const BagInfoField& field : fields) {
      // Labels are compared with letter case kept, and if several fields bear this one, each is
      // checked.
      if (field.label != "Payload-Oxum") continue;
      std::uint64_t bytes = 0, files = 0;
      if (!ParsePayloadOxum(field.value, bytes, files)) {
        Fault("bag-info.txt: Payload-Oxum " + field.value + " is not BYTES.FILES");
      } else if (bytes != report_.payloadBytes || files != report_.payloadFiles) {
        Fault("Payload-Oxum says " + GroupedCount(files) + " files of " + GroupedCount(bytes) +
              " bytes; the payload holds " + GroupedCount(report_.payloadFiles) + " files of " +
              GroupedCount(report_.payloadBytes) + " bytes");
      }
    }
  }

  // The names are views into the walk and the manifests' entries, so neither may change while this
  // runs. A path can appear once for the payload and again for each manifest that lists it.
  void WarnAboutNames(const PayloadWalk& walk) {
    std::vector<std::string_view> names;
    for (const PayloadFile& file : walk.files) names.push_back(file.path);
    for (const Manifest& manifest : manifests_) {
      for (std::size_t i = 0; i < manifest.entries.Size(); ++i) names.push_back(manifest.entries.Path(i));
    }
    for (const auto& [first, second] : NamesAlike(names)) {
      Warn(first + " and " + second + " differ only in letter case or Unicode normalization form");
    }
    // Keeps the second warning to one per name, however many manifests repeat it.
    std::set<std::string_view> told;
    for (const std::string_view name : names) {
      if (LeftBySystem(std::string(name)) && told.insert(name).second) {
        Warn(std::string(name) + " is a file a system leaves behind");
      }
    }
  }

  // Every path that a manifest lists or the payload holds, once each, in
  // order: the manifests' sorted entries and the walk merged.
  void CompareEveryPath(const PayloadWalk& walk) {
    // One position per manifest, beside onDisk for the walk. The merge works only if all of these
    // are sorted by the same plain string order and hold each path once.
    std::vector<std::size_t> cursor(manifests_.size(), 0);
    std::size_t onDisk = 0;
    std::vector<Expected> batch;
    for (;;) {
      // Takes the smallest path any list stands at. With the walk at data/b and two manifests at
      // data/a and data/b, data/a comes first and only its own manifest moves on; the next round
      // takes data/b from the other two.
      std::optional<std::string_view> next;
      if (onDisk < walk.files.size()) next = walk.files[onDisk].path;
      for (std::size_t m = 0; m < manifests_.size(); ++m) {
        if (cursor[m] >= manifests_[m].entries.Size()) continue;
        const std::string_view path = manifests_[m].entries.Path(cursor[m]);
        if (!next || path < *next) next = path;
      }
      if (!next) break;
      const std::string path(*next);
      Expected expected{path, {}};
      bool payloadListed = false;
      for (std::size_t m = 0; m < manifests_.size(); ++m) {
        if (cursor[m] >= manifests_[m].entries.Size() || manifests_[m].entries.Path(cursor[m]) != path) continue;
        expected.digests.emplace_back(m, HexOf(manifests_[m].entries.Digest(cursor[m])));
        payloadListed = payloadListed || manifests_[m].payload;
        ++cursor[m];
      }
      const bool found = onDisk < walk.files.size() && walk.files[onDisk].path == path;
      if (found) ++onDisk;
      // A payload file that no payload manifest lists is new and is not digested, even if a tag
      // manifest names it.
      if (found && !payloadListed) {
        Finding(BagFindingKind::New, path);
        continue;
      }
      if (found) {
        // A payload file has to be in every payload manifest. Each one that lacks it gets a fault,
        // and the file is still compared with those that do list it.
        for (std::size_t m = 0; m < manifests_.size(); ++m) {
          if (!manifests_[m].payload) continue;
          const auto& digests = expected.digests;
          if (std::none_of(digests.begin(), digests.end(), [m](const auto& d) { return d.first == m; })) {
            Fault(path + " is not listed in " + manifests_[m].name);
          }
        }
      }
      // The walk's problem has already become a fault in Run.
      if (notDigestible_.contains(path)) continue;
      bool present = found;
      // Only tag manifests list this path and the walk did not find it, so the disk is asked
      // directly.
      if (!payloadListed) {
        struct stat info {};
        present = ::lstat(Path(path).c_str(), &info) == 0;
        // A path without ".." can still lead elsewhere through a symbolic link, so this is settled
        // before the file is put up for digesting.
        if (present && !StaysInsideBag(bagReal(), folder_, path)) {
          Fault(path + " leads out of the bag (not followed)");
          continue;
        }
      }
      if (!present) {
        Finding(toFetch_.contains(path) ? BagFindingKind::NotFetched : BagFindingKind::Missing, path);
        continue;
      }
      batch.push_back(std::move(expected));
      // A full batch is digested at once and emptied, which bounds what is held in memory. The
      // call after the loop takes what is left, possibly nothing.
      if (batch.size() == kFilesPerBatch) DigestAndCompare(batch);
    }
    DigestAndCompare(batch);
  }

  // Digests the files of `batch` in every kind their manifests hold, and
  // empties it.
  void DigestAndCompare(std::vector<Expected>& batch) {
    // jobs[j] belongs to batch[j] throughout, and results are matched by that index alone.
    std::vector<MultiKindJob> jobs(batch.size());
    for (std::size_t j = 0; j < batch.size(); ++j) {
      jobs[j].path = Path(batch[j].path);
      for (const auto& [m, digest] : batch[j].digests) jobs[j].kinds.push_back(manifests_[m].kind);
      // A payload manifest and a tag manifest of one kind may both list the file, yet a job wants
      // each kind once. std::unique drops only neighbours, hence the sort.
      std::sort(jobs[j].kinds.begin(), jobs[j].kinds.end());
      jobs[j].kinds.erase(std::unique(jobs[j].kinds.begin(), jobs[j].kinds.end()), jobs[j].kinds.end());
    }
    DigestEveryKind(jobs);
    for (std::size_t j = 0; j < jobs.size(); ++j) {
      const MultiKindJob& job = jobs[j];
      // Added before the test of opened, so whatever was read of a file that failed counts too.
      report_.bytesRead += job.bytes;
      if (!job.opened) {
        Finding(BagFindingKind::Unreadable, batch[j].path, DigestErrorText(job.errorNumber));
        continue;
      }
      // A file gets one finding however many manifests disagree, for example "differs from
      // manifest-sha256.txt, manifest-sha512.txt".
      std::string changedIn;
      for (const auto& [m, digest] : batch[j].digests) {
        // The search always succeeds, because job.kinds was built from these same manifests. Its
        // position is also that of the digest.
        const std::size_t k = static_cast<std::size_t>(
            std::find(job.kinds.begin(), job.kinds.end(), manifests_[m].kind) - job.kinds.begin());
        if (job.digests[k] == digest) continue;
        if (!changedIn.empty()) changedIn += ", ";
        changedIn += manifests_[m].name;
      }
      if (!changedIn.empty()) {
        Finding(BagFindingKind::Changed, batch[j].path, "differs from " + changedIn);
      } else if (options_.keepUnchanged) {
        // Kept only on request. Valid() gives the same answer either way.
        Finding(BagFindingKind::Unchanged, batch[j].path);
      }
    }
    batch.clear();
  }

  // Resolved on first use and then kept, so bags whose manifests list no tag files never need it.
  // realpath allocates its result, which is freed here, and if it fails the folder stands as
  // given.
  const std::string& bagReal() {
    if (bagReal_.empty()) {
      char* real = ::realpath(folder_.c_str(), nullptr);
      bagReal_ = real != nullptr ? real : folder_;
      std::free(real);
    }
    return bagReal_;
  }

  // Faults come first in the order they were found, then file findings by path; the stable sort
  // keeps findings on one path in their order. It empties faults_, so it must be the last step.
  void Sort() {
    std::stable_sort(fileFindings_.begin(), fileFindings_.end(),
                     [](const BagFinding& a, const BagFinding& b) { return a.path < b.path; });
    report_.findings = std::move(faults_);
    report_.findings.insert(report_.findings.end(), fileFindings_.begin(), fileFindings_.end());
  }

  // Both references belong to the caller and must outlive the checker.
  BagCheckReport& report_;
  const BagCheckOptions& options_;
  // Has no trailing slash unless it is "/" itself; Path() adds the separator.
  std::string folder_;
  std::string bagReal_;
  BagDeclaration declaration_;
  std::vector<Manifest> manifests_;
  // Paths the payload walk reported as problems.
  std::set<std::string> notDigestible_;
  // Paths from fetch.txt, relative to the bag and decoded like those of the manifests.
  std::set<std::string> toFetch_;
  std::vector<BagFinding> faults_;
  std::vector<BagFinding> fileFindings_;
};

}  // namespace

std::string_view BagFindingWord(BagFindingKind kind) {
  switch (kind) {
    case BagFindingKind::Changed: return "CHANGED";
    case BagFindingKind::Missing: return "MISSING";
    case BagFindingKind::New: return "NEW";
    case BagFindingKind::Unreadable: return "UNREADABLE";
    case BagFindingKind::NotFetched: return "NOT-FETCHED";
    case BagFindingKind::Bag: return "BAG";
    case BagFindingKind::Unchanged: return "OK";
  }
  return "?";
}

// Counts afresh on each call. For Unchanged the answer is 0 unless keepUnchanged was set.
std::uint64_t BagCheckReport::CountOf(BagFindingKind kind) const {
  return static_cast<std::uint64_t>(
      std::count_if(findings.begin(), findings.end(), [kind](const BagFinding& f) { return f.kind == kind; }));
}

// isBag has to be asked because a folder that is no bag has no findings, and all_of holds for an
// empty list. Warnings do not matter here, but a file not yet fetched makes the bag not valid.
bool BagCheckReport::Valid() const {
  return isBag && std::all_of(findings.begin(), findings.end(),
                              [](const BagFinding& f) { return f.kind == BagFindingKind::Unchanged; });
}

// The steady clock is used because setting the system time during a long check would distort the
// duration.
BagCheckReport CheckBag(const std::string& bag, const BagCheckOptions& options) {
  const auto start = std::chrono::steady_clock::now();
  BagCheckReport report;
  BagChecker(report, options).Run(bag);
  report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return report;
}

// Gives the failure text if there was no bag to check, otherwise a line such as "not valid: 2
// changed, 1 bag error, 1 warning".
std::string BagVerdict(const BagCheckReport& report, const std::string& sizeText) {
  if (!report.isBag) return report.failure;
  const auto plural = [](std::uint64_t n, const char* one, const char* many) {
    return GroupedCount(n) + " " + (n == 1 ? one : many);
  };
  std::string warnings;
  if (!report.warnings.empty()) warnings = ", " + plural(report.warnings.size(), "warning", "warnings");
  if (report.Valid()) {
    return "valid bag, " + plural(report.payloadFiles, "file", "files") + ", " + sizeText + warnings;
  }
  std::string verdict = "not valid:";
  // Kinds without findings add nothing. The text ends in ':' only before the first part, which is
  // how the first gets a blank and later ones a comma.
  const auto add = [&](BagFindingKind kind, const char* what) {
    if (const std::uint64_t n = report.CountOf(kind); n > 0) {
      verdict += (verdict.back() == ':' ? " " : ", ") + GroupedCount(n) + " " + what;
    }
  };
  add(BagFindingKind::Changed, "changed");
  add(BagFindingKind::Missing, "missing");
  add(BagFindingKind::Unreadable, "unreadable");
  add(BagFindingKind::New, "not listed");
  add(BagFindingKind::NotFetched, "not yet fetched");
  if (const std::uint64_t n = report.CountOf(BagFindingKind::Bag); n > 0) {
    verdict += (verdict.back() == ':' ? " " : ", ") + plural(n, "bag error", "bag errors");
  }
  return verdict + warnings;
}

}  // namespace provendex
