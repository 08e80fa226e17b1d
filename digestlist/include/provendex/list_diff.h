// Two digest lists compared without reading any file they name: which paths
// one has and the other not, which digests changed, and which files moved
// (a path gone and a path come with the same digest).
#pragma once

#include <string>
#include <vector>

#include "provendex/front_end.h"
#include "provendex/list_understanding.h"

namespace provendex {

struct ListedFile {
  std::string path;    // relative to the list's folder where it lies below it
  std::string digest;  // the digest text as recorded (or the error text)
};

struct ListMove {
  std::string from;
  std::string to;
};

struct ListDifference {
  std::vector<std::string> added;    // in the new list's order
  std::vector<std::string> removed;  // in the old list's order
  std::vector<std::string> changed;  // same path, another digest; old list's order
  std::vector<ListMove> moved;       // in the new list's order
  std::size_t unchangedCount = 0;

  bool Empty() const { return added.empty() && removed.empty() && changed.empty() && moved.empty(); }
};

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

// Linear in the entries of both lists. A removed and an added path with the
// same digest are one move, each path paired once, first with first; the
// error text of an unreadable file is no digest and never pairs.
ListDifference CompareLists(const std::vector<ListedFile>& oldList, const std::vector<ListedFile>& newList);

}  // namespace provendex
