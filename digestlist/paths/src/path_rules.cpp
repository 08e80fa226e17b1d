#include "provendex/path_rules.h"

namespace provendex {

namespace {

// Where the folder part of a path ends: "/" under POSIX rules; "\" and ":"
// under Windows rules, where "/" is never a separator for these rules. In
// UTF-8 no byte of a multi-byte character can be mistaken for either.
std::string_view Separators(PathRules rules) { return rules == PathRules::Posix ? "/" : "\\:"; }

// Position of the last separator, or npos.
std::size_t LastSeparator(std::string_view path, PathRules rules) {
  return path.find_last_of(Separators(rules));
}

// The server and share of a UNC path that begins with "\\", by the rule that
// list files written on Windows rely on: "\\srv\pub\x" -> "\\srv\pub",
// "\\srv\" -> "\\srv". Positions are 1-based as in that rule.
std::string UncDrivePart(std::string_view path) {
  const std::size_t length = path.size();
  auto at = [&](std::size_t position) { return position <= length ? path[position - 1] : '\0'; };
  std::size_t i = 3;
  int backslashes = 0;
  while (i < length && backslashes < 2) {
    if (at(i) == '\\') ++backslashes;
    if (backslashes < 2) ++i;
  }
  if (at(i) == '\\') --i;
  return std::string(path.substr(0, i));
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// A rooted path begins with a separator but names no drive. Under Windows
// rules both "\" and "/" make a path rooted (Windows accepts either). Under
// POSIX rules only "/" does: "\" is an ordinary character there, so a file
// whose name begins with "\" is recorded relative and must resolve against
// the list's folder like any other relative name.
bool IsRooted(std::string_view path, PathRules rules) {
  if (path.empty()) return false;
  if (rules == PathRules::Posix) return path.front() == '/';
  return path.front() == '\\' || path.front() == '/';
}

}  // namespace

std::string DirectoryPart(std::string_view path, PathRules rules) {
  const std::size_t last = LastSeparator(path, rules);
  return last == std::string_view::npos ? std::string() : std::string(path.substr(0, last + 1));
}

std::string DrivePart(std::string_view path, PathRules rules) {
  if (rules == PathRules::Posix) return {};
  if (path.size() >= 2 && path[1] == ':') return std::string(path.substr(0, 2));
  if (StartsWith(path, "\\\\")) return UncDrivePart(path);
  return {};
}

std::string FileNamePart(std::string_view path, PathRules rules) {
  const std::size_t last = LastSeparator(path, rules);
  return std::string(last == std::string_view::npos ? path : path.substr(last + 1));
}

std::string ExtensionPart(std::string_view path, PathRules rules) {
  const std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return {};
  const std::size_t last = LastSeparator(path, rules);
  if (last != std::string_view::npos && last > dot) return {};
  return std::string(path.substr(dot));
}

std::string AsDirectoryPart(std::string folder, PathRules rules) {
  if (!folder.empty() && DirectoryPart(folder, rules) != folder) folder.push_back(rules == PathRules::Posix ? '/' : '\\');
  return folder;
}

void ResolveRecordedPath(std::string_view recorded, std::string_view listDirectory, std::string_view listDrive,
                         PathRules rules, std::string& full) {
  if (!DrivePart(recorded, rules).empty()) {
    full.assign(recorded);
    return;
  }
  const std::string_view base = IsRooted(recorded, rules) ? listDrive : listDirectory;
  full.reserve(base.size() + recorded.size());
  full.assign(base).append(recorded);
}

std::string ResolveRecordedPath(std::string_view recorded, std::string_view listDirectory,
                                std::string_view listDrive, PathRules rules) {
  std::string full;
  ResolveRecordedPath(recorded, listDirectory, listDrive, rules, full);
  return full;
}

std::string WrittenPath(std::string_view path, std::string_view baseFolder,
                        std::string_view baseDrive, PathRules rules) {
  // A shorter form is taken only where reading it back gives this very path:
  // "/lists//a" less "/lists/" would be "/a", rooted, another file; the
  // folder itself less the folder would be empty, a line without a path.
  const auto readsBack = [&](std::string_view written) {
    return !written.empty() && ResolveRecordedPath(written, baseFolder, baseDrive, rules) == path;
  };
  if (StartsWith(path, baseFolder) && readsBack(path.substr(baseFolder.size()))) {
    return std::string(path.substr(baseFolder.size()));
  }
  if (DrivePart(path, rules) == baseDrive && readsBack(path.substr(baseDrive.size()))) {
    return std::string(path.substr(baseDrive.size()));
  }
  return std::string(path);
}

}  // namespace provendex
