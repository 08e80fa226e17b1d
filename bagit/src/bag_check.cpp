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

// One manifest file: its kind and whether it lists payload or tag files.
struct Manifest {
  std::string name;  // "manifest-sha256.txt"
  DigestAlgorithm kind;
  bool payload;
};

// What the manifests say of one path.
struct Listed {
  bool payload = false;  // listed in a payload manifest (else in a tag manifest)
  std::vector<std::pair<std::size_t, std::string>> expected;  // manifest index, digest
};

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::optional<DigestAlgorithm> ManifestKind(const std::string& kindName) {
  // "blake2b512" is how some makers spell the 512-bit BLAKE2b.
  if (Lower(kindName) == "blake2b512") return DigestAlgorithm::Blake2b512;
  return ParseDigestAlgorithm(kindName);
}

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool LeftBySystem(const std::string& path) {
  const std::string base = BaseName(path);
  return base == "Thumbs.db" || base == ".DS_Store";
}

class BagChecker {
 public:
  BagChecker(BagCheckReport& report, const BagCheckOptions& options) : report_(report), options_(options) {}

  void Run(const std::string& given) {
    if (!FindBag(given)) return;
    report_.isBag = true;
    FindManifests();
    ReadManifests();
    ReadFetch();
    PayloadWalk walk;
    if (CheckDataFolder()) walk = WalkPayload(folder_, "data");
    for (const PayloadProblem& problem : walk.problems) {
      Fault(problem.path + " " + problem.reason);
      notDigestible_.insert(problem.path);
    }
    for (const PayloadFile& file : walk.files) {
      report_.payloadBytes += file.size;
      onDisk_.insert(file.path);
    }
    report_.payloadFiles = walk.files.size();
    CheckBagInfo();
    WarnAboutNames();
    CompareListingsWithPayload(walk);
    DigestAndCompare();
    Sort();
  }

 private:
  void Fault(std::string text) { faults_.push_back({BagFindingKind::Bag, std::move(text), {}}); }
  void Finding(BagFindingKind kind, const std::string& path, std::string reason = {}) {
    fileFindings_.push_back({kind, path, std::move(reason)});
  }
  void Warn(std::string text) { report_.warnings.push_back(std::move(text)); }
  std::string Path(const std::string& relative) const { return folder_ + "/" + relative; }
  bool Version10() const { return declaration_.major >= 1; }

  // The bag's folder, and its declaration.
  bool FindBag(const std::string& given) {
    std::string folder = given;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    struct stat info {};
    if (BaseName(folder) == "bagit.txt" && ::stat(folder.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) {
      const std::size_t slash = folder.rfind('/');
      folder = slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
    }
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

  void FindManifests() {
    DIR* dir = ::opendir(folder_.c_str());
    if (dir == nullptr) {
      Fault("cannot list the bag's folder: " + std::string(std::strerror(errno)));
      return;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) names.emplace_back(entry->d_name);
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      const bool payload = name.starts_with("manifest-");
      if ((!payload && !name.starts_with("tagmanifest-")) || !name.ends_with(".txt")) continue;
      const std::size_t start = name.find('-') + 1;
      const std::string kindName = name.substr(start, name.size() - 4 - start);
      const std::optional<DigestAlgorithm> kind = ManifestKind(kindName);
      if (!kind) {
        Warn(name + ": the digest kind " + kindName + " is not known (" + KnownDigestAlgorithmNames() +
             "); passed over");
        continue;
      }
      std::string reason;
      if (!DigestAlgorithmAvailable(*kind, reason)) {
        Fault(name + ": " + std::string(AlgorithmDisplayName(*kind)) + " cannot be computed here: " + reason);
        continue;
      }
      manifests_.push_back({name, *kind, payload});
    }
    if (std::none_of(manifests_.begin(), manifests_.end(), [](const Manifest& m) { return m.payload; })) {
      Fault("no payload manifest (manifest-ALG.txt) of a known digest kind");
    }
  }

  // The lines of the tag file `name`, decoded; none (and a fault) when it
  // cannot be read or does not decode.
  std::optional<std::vector<std::string>> TagLines(const std::string& name) {
    std::string bytes, text, error;
    if (!ReadTagFileBytes(Path(name), bytes, error) || !DecodeTagFile(bytes, declaration_.encoding, text, error)) {
      Fault(name + " cannot be read: " + error);
      return std::nullopt;
    }
    return SplitTagLines(text);
  }

  // Why a listed path cannot be taken, or empty.
  std::string PathFault(const std::string& where, const std::string& path, bool payload) {
    if (const std::string reason = PathLeavingBagReason(path); !reason.empty()) {
      return where + ": the path " + path + " " + reason + "; no file outside the bag is opened";
    }
    if (payload && !path.starts_with("data/")) return where + ": the path " + path + " is not in data/";
    return {};
  }

  void ReadManifests() {
    for (std::size_t m = 0; m < manifests_.size(); ++m) {
      const Manifest& manifest = manifests_[m];
      const auto lines = TagLines(manifest.name);
      if (!lines) continue;
      const std::size_t hexLength = AlgorithmHexLength(manifest.kind);
      std::map<std::string, std::string> seen;  // this manifest's paths and digests
      for (std::size_t i = 0; i < lines->size(); ++i) {
        const std::string& line = (*lines)[i];
        const std::string where = manifest.name + " line " + std::to_string(i + 1);
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        std::optional<ManifestLine> parsed = ParseManifestLine(line);
        if (!parsed) {
          Fault(where + ": not a digest and a path");
          continue;
        }
        if (!IsHexDigest(parsed->digest, hexLength)) {
          Fault(where + ": the digest is not " + std::to_string(hexLength) + " hexadecimal digits");
          continue;
        }
        if (parsed->binaryMarker) Warn(where + ": the path " + parsed->path + " bears md5sum's binary marker *");
        if (std::string fault = PathFault(where, parsed->path, manifest.payload); !fault.empty()) {
          Fault(std::move(fault));
          continue;
        }
        const std::string digest = Lower(parsed->digest);
        const auto [previous, first] = seen.emplace(parsed->path, digest);
        if (!first) {
          if (previous->second != digest) {
            Fault(where + ": " + parsed->path + " is listed again with another digest");
          } else if (Version10()) {
            Fault(where + ": " + parsed->path + " is listed twice");
          } else {
            Warn(where + ": " + parsed->path + " is listed twice");
          }
          continue;
        }
        Listed& listed = listed_[parsed->path];
        listed.payload = listed.payload || manifest.payload;
        listed.expected.emplace_back(m, digest);
      }
    }
  }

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
      if (path.starts_with("./")) path.erase(0, 2);
      if (std::string fault = PathFault(where, path, true); !fault.empty()) {
        Fault(std::move(fault));
        continue;
      }
      toFetch_.insert(path);
    }
  }

  bool CheckDataFolder() {
    struct stat info {};
    if (::lstat(Path("data").c_str(), &info) != 0) {
      Fault("the bag has no data folder");
      return false;
    }
    if (!S_ISDIR(info.st_mode)) {
      Fault("data is not a folder");
      return false;
    }
    return true;
  }

  void CheckBagInfo() {
    struct stat info {};
    if (::lstat(Path("bag-info.txt").c_str(), &info) != 0) return;
    const auto lines = TagLines("bag-info.txt");
    if (!lines) return;
    std::vector<std::string> errors;
    const std::vector<BagInfoField> fields = ParseBagInfo(*lines, errors);
    for (const std::string& error : errors) Fault("bag-info.txt " + error);
    for (const BagInfoField& field : fields) {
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

  void WarnAboutNames() {
    std::vector<std::string> names(onDisk_.begin(), onDisk_.end());
    for (const auto& [path, listed] : listed_) {
      if (!onDisk_.contains(path)) names.push_back(path);
    }
    for (const auto& [first, second] : NamesAlike(names)) {
      Warn(first + " and " + second + " differ only in letter case or Unicode normalization form");
    }
    for (const std::string& name : names) {
      if (LeftBySystem(name)) Warn(name + " is a file a system leaves behind");
    }
  }

  void CompareListingsWithPayload(const PayloadWalk& walk) {
    std::vector<std::size_t> payloadManifests;
    for (std::size_t m = 0; m < manifests_.size(); ++m) {
      if (manifests_[m].payload) payloadManifests.push_back(m);
    }
    for (const PayloadFile& file : walk.files) {
      const auto listed = listed_.find(file.path);
      if (listed == listed_.end() || !listed->second.payload) {
        Finding(BagFindingKind::New, file.path);
        continue;
      }
      for (const std::size_t m : payloadManifests) {
        const auto& expected = listed->second.expected;
        if (std::none_of(expected.begin(), expected.end(), [m](const auto& e) { return e.first == m; })) {
          Fault(file.path + " is not listed in " + manifests_[m].name);
        }
      }
    }
  }

  void DigestAndCompare() {
    std::vector<MultiKindJob> jobs;
    std::vector<const std::string*> jobPaths;
    for (const auto& [path, listed] : listed_) {
      if (notDigestible_.contains(path)) continue;
      bool present = onDisk_.contains(path);
      if (!listed.payload) {
        struct stat info {};
        present = ::lstat(Path(path).c_str(), &info) == 0;
        if (present && !StaysInsideBag(bagReal(), folder_, path)) {
          Fault(path + " leads out of the bag (not followed)");
          continue;
        }
      }
      if (!present) {
        Finding(toFetch_.contains(path) ? BagFindingKind::NotFetched : BagFindingKind::Missing, path);
        continue;
      }
      MultiKindJob job;
      job.path = Path(path);
      for (const auto& [m, digest] : listed.expected) job.kinds.push_back(manifests_[m].kind);
      std::sort(job.kinds.begin(), job.kinds.end());
      job.kinds.erase(std::unique(job.kinds.begin(), job.kinds.end()), job.kinds.end());
      jobs.push_back(std::move(job));
      jobPaths.push_back(&path);
    }
    DigestEveryKind(jobs);
    for (std::size_t j = 0; j < jobs.size(); ++j) {
      const MultiKindJob& job = jobs[j];
      const std::string& path = *jobPaths[j];
      report_.bytesRead += job.bytes;
      if (!job.opened) {
        Finding(BagFindingKind::Unreadable, path, DigestErrorText(job.errorNumber));
        continue;
      }
      std::string changedIn;
      for (const auto& [m, digest] : listed_[path].expected) {
        const std::size_t k = static_cast<std::size_t>(
            std::find(job.kinds.begin(), job.kinds.end(), manifests_[m].kind) - job.kinds.begin());
        if (job.digests[k] == digest) continue;
        if (!changedIn.empty()) changedIn += ", ";
        changedIn += manifests_[m].name;
      }
      if (!changedIn.empty()) {
        Finding(BagFindingKind::Changed, path, "differs from " + changedIn);
      } else if (options_.keepUnchanged) {
        Finding(BagFindingKind::Unchanged, path);
      }
    }
  }

  const std::string& bagReal() {
    if (bagReal_.empty()) {
      char* real = ::realpath(folder_.c_str(), nullptr);
      bagReal_ = real != nullptr ? real : folder_;
      std::free(real);
    }
    return bagReal_;
  }

  void Sort() {
    std::stable_sort(fileFindings_.begin(), fileFindings_.end(),
                     [](const BagFinding& a, const BagFinding& b) { return a.path < b.path; });
    report_.findings = std::move(faults_);
    report_.findings.insert(report_.findings.end(), fileFindings_.begin(), fileFindings_.end());
  }

  BagCheckReport& report_;
  const BagCheckOptions& options_;
  std::string folder_;
  std::string bagReal_;
  BagDeclaration declaration_;
  std::vector<Manifest> manifests_;
  std::map<std::string, Listed> listed_;
  std::set<std::string> onDisk_;
  std::set<std::string> notDigestible_;
  std::set<std::string> toFetch_;
  std::vector<BagFinding> faults_;
  std::vector<BagFinding> fileFindings_;
};

}  // namespace

std::uint64_t BagCheckReport::CountOf(BagFindingKind kind) const {
  return static_cast<std::uint64_t>(
      std::count_if(findings.begin(), findings.end(), [kind](const BagFinding& f) { return f.kind == kind; }));
}

bool BagCheckReport::Valid() const {
  return isBag && std::all_of(findings.begin(), findings.end(),
                              [](const BagFinding& f) { return f.kind == BagFindingKind::Unchanged; });
}

BagCheckReport CheckBag(const std::string& bag, const BagCheckOptions& options) {
  const auto start = std::chrono::steady_clock::now();
  BagCheckReport report;
  BagChecker(report, options).Run(bag);
  report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return report;
}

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
