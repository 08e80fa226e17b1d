// The message shown when the list cannot be written; Save, Save As and the
// batch mode of the command line all show the same two lines. The second
// asks to look at write protection where that is what failed; otherwise it
// names the cause and what became of the list.
#pragma once

#include <string>

#include "provendex/digest_document.h"

namespace provendex {

inline std::string SaveFailureText(const std::string& path, const DigestDocument& doc) {
  const std::string& cause = doc.SaveFailureCause();
  return "Unable to save digest list to " + path + ".\n" +
         (cause.empty() || doc.SaveFailedForWriteProtection()
              ? std::string("Ensure the file and directory are not write protected")
              : cause);
}

}  // namespace provendex
