/*
 * Walks a folder of a bag and sorts what it finds into files to read and problems to report.
 * Walker's Folder lists one folder and hands each name to Entry, which calls Folder again for a
 * subfolder, so the two recurse together. StaysInsideBag judges links by comparing real paths. A
 * failure is recorded as a problem and the walk goes on with the rest.
 */
#include "payload_walk.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace provendex {
namespace {

std::string RealPath(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  return real ? std::string(real.get()) : std::string();
}

// The character after the prefix must be a slash, or "/bags/one-more" would count as below
// "/bags/one". The root already ends in its slash and is treated apart.
bool Below(const std::string& real, const std::string& folderReal) {
  return real == folderReal || (real.size() > folderReal.size() && real.starts_with(folderReal) &&
                                (folderReal == "/" || real[folderReal.size()] == '/'));
}

struct Walker {
  std::string bagFolder;
  std::string bagReal;
  PayloadWalk result;

  void Folder(const std::string& relative) {
    std::vector<std::string> names;
    {
      DIR* dir = ::opendir((bagFolder + "/" + relative).c_str());
      if (dir == nullptr) {
        result.problems.push_back({relative, std::string("cannot be listed: ") + std::strerror(errno)});
        return;
      }
      // readdir returns null both at the end and on failure; only errno tells them apart, so it is
      // cleared first and saved before closedir can change it.
      errno = 0;
      while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
      }
      const int why = errno;
      ::closedir(dir);
      if (why != 0) {
        result.problems.push_back({relative, std::string("cannot be listed whole: ") + std::strerror(why)});
      }
    }
    std::sort(names.begin(), names.end());
    // The folder is closed by now, and names read before a listing failure are still visited.
    for (const std::string& name : names) Entry(relative + "/" + name);
  }

  void Entry(const std::string& relative) {
    const std::string full = bagFolder + "/" + relative;
    struct stat info {};
    // lstat looks at the link itself, so a link to a folder is not taken for a folder and cannot
    // lead the walk round in a circle.
    if (::lstat(full.c_str(), &info) != 0) {
      result.problems.push_back({relative, std::string("cannot be examined: ") + std::strerror(errno)});
      return;
    }
    if (S_ISDIR(info.st_mode)) return Folder(relative);
    if (S_ISREG(info.st_mode)) {
      result.files.push_back({relative, static_cast<std::uint64_t>(info.st_size)});
      return;
    }
    if (S_ISLNK(info.st_mode)) {
      if (!StaysInsideBag(bagReal, bagFolder, relative)) {
        result.problems.push_back({relative, "is a link that leads out of the bag (not followed)"});
        return;
      }
      struct stat target {};
      // stat follows the link, so the size recorded is the target's.
      if (::stat(full.c_str(), &target) == 0 && S_ISREG(target.st_mode)) {
        result.files.push_back({relative, static_cast<std::uint64_t>(target.st_size)});
        return;
      }
      result.problems.push_back({relative, "is a link to no regular file (not followed)"});
      return;
    }
    result.problems.push_back({relative, "is not a regular file (a pipe, socket or device)"});
  }
};

}  // namespace

bool StaysInsideBag(const std::string& bagReal, const std::string& bagFolder, const std::string& path) {
  const std::string real = RealPath(bagFolder + "/" + path);
  // A link that leads nowhere cannot be opened; one that would, once its
  // target appears, is judged by the folder it lies in.
  if (real.empty()) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return true;
    const std::string parent = RealPath(bagFolder + "/" + path.substr(0, slash));
    return parent.empty() || Below(parent, bagReal);
  }
  return Below(real, bagReal);
}

PayloadWalk WalkPayload(const std::string& bagFolder, const std::string& top) {
  Walker walker{bagFolder, RealPath(bagFolder), {}};
  walker.Folder(top);
  // Visiting names in order does not sort whole paths: "data/a/x" is visited before "data/a-b",
  // yet '-' sorts before '/'.
  std::sort(walker.result.files.begin(), walker.result.files.end(),
            [](const PayloadFile& a, const PayloadFile& b) { return a.path < b.path; });
  // A member of a local variable is not moved by a plain return, so the move spares a copy of the
  // lists.
  return std::move(walker.result);
}

}  // namespace provendex
