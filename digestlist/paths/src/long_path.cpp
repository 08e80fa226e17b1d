#include "provendex/long_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <vector>

namespace provendex {

namespace {

// The working directory, or empty when it cannot be had (removed, too long).
std::string WorkingDirectory() {
  std::vector<char> buffer(256);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return {};
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

std::string Joined(const std::vector<std::string_view>& components) {
  if (components.empty()) return "/";
  std::string joined;
  for (const std::string_view component : components) {
    joined += '/';
    joined += component;
  }
  return joined;
}

// Whether the folder that `components` name is reached through a link as
// its last step: ".." after it leads to the link target's parent, not back.
bool IsLink(const std::vector<std::string_view>& components) {
  struct stat info;
  return lstat(Joined(components).c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// `absolute` (beginning with "/") with ".", ".." and empty components
// removed by text: a link on the way stays a link, so a collection reached
// through one keeps the paths its user sees. A ".." right after a link is
// kept, since dropping it with the link would name another file. ".." at
// the root stays at the root, as the kernel has it.
std::string LexicallyNormal(std::string_view absolute) {
  std::vector<std::string_view> components;
  std::size_t start = 0;
  while (start <= absolute.size()) {
    std::size_t end = absolute.find('/', start);
    if (end == std::string_view::npos) end = absolute.size();
    const std::string_view component = absolute.substr(start, end - start);
    if (component == "..") {
      if (components.empty()) {
        // The parent of the root is the root.
      } else if (components.back() == ".." || IsLink(components)) {
        components.push_back(component);
      } else {
        components.pop_back();
      }
    } else if (!component.empty() && component != ".") {
      components.push_back(component);
    }
    start = end + 1;
  }
  return Joined(components);
}

}  // namespace

bool ToLongPathNameOfFolder(std::string& path) {
  struct stat info;
  if (path.empty() || lstat(path.c_str(), &info) != 0) return false;
  // Only a link needs a second look to know what it leads to.
  const bool folder = S_ISLNK(info.st_mode) ? stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)
                                            : S_ISDIR(info.st_mode);
  if (path.front() == '/') {
    path = LexicallyNormal(path);
    return folder;
  }
  const std::string workingDirectory = WorkingDirectory();
  if (!workingDirectory.empty()) path = LexicallyNormal(workingDirectory + '/' + path);
  return folder;
}

void ToLongPathName(std::string& path) { ToLongPathNameOfFolder(path); }

bool InLongForm(std::string_view path) {
  if (path.empty() || path.front() != '/') return false;
  if (path.size() == 1) return true;
  // Each component, the one after every "/", must be neither empty nor a dot
  // or two.
  for (std::size_t start = 1;;) {
    const std::size_t slash = path.find('/', start);
    const std::size_t length = (slash == std::string_view::npos ? path.size() : slash) - start;
    if (length == 0) return false;
    if (length <= 2 && path[start] == '.' && (length == 1 || path[start + 1] == '.')) return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

}  // namespace provendex
