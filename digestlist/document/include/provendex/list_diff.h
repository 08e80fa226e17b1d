// A list file's entries, read for comparing two lists (list_comparison.h)
// without reading any file they name.
#pragma once

#include <string>
#include <vector>

#include "provendex/front_end.h"
#include "provendex/list_comparison.h"
#include "provendex/list_understanding.h"

namespace provendex {

// The digest lines of a list file, read as Open Without Processing reads
// them (later lines for a path replace earlier ones), each path made
// relative to the list's own folder where it lies below it, so that two
// lists kept beside two copies of a collection compare equal, and in one
// form: "./x" and "s//a" are "x" and "s/a" (".." stays as written). False
// when the file cannot be opened; `frontEnd` hears why.
bool LoadListedFiles(FrontEnd& frontEnd, const std::string& listPath, std::vector<ListedFile>& entries);
// The same, and `understanding` tells how much of the list was understood.
bool LoadListedFiles(FrontEnd& frontEnd, const std::string& listPath, std::vector<ListedFile>& entries,
                     ListUnderstanding& understanding);

}  // namespace provendex
