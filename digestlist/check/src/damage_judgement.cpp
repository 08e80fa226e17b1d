#include "provendex/damage_judgement.h"

#include <sys/stat.h>

namespace provendex {

bool NotModifiedSince(const std::string& path, std::time_t recordedAt) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return false;
  return info.st_mtim.tv_sec <= recordedAt - kModificationTimeMargin;
}

}  // namespace provendex
