// The user's folders by the XDG base directory rules.
#pragma once

#include <cstdlib>
#include <string>

namespace provendex {

// `below` inside the folder the variable `xdgVariable` names (when it holds
// an absolute path), else inside $HOME/`homeDefault`; empty without either.
inline std::string UserFolder(const char* xdgVariable, const char* homeDefault, const char* below) {
  if (const char* base = std::getenv(xdgVariable); base != nullptr && base[0] == '/') {
    return std::string(base) + "/" + below;
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
    return std::string(home) + "/" + homeDefault + "/" + below;
  }
  return {};
}

}  // namespace provendex
