// The message shown when the list cannot be written; Save, Save As and the
// batch mode of the command line all show the same two lines.
#pragma once

#include <string>

namespace provendex {

inline std::string SaveFailureText(const std::string& path) {
  return "Unable to save digest list to " + path +
         ".\nEnsure the file and directory are not write protected";
}

}  // namespace provendex
