/*
 * Gathers folders that could not be listed through Add until TakeText turns them into one text and
 * empties the summary.
 */
#include "provendex/unlisted_folders.h"

namespace provendex {

void UnlistedFolderSummary::Add(const std::string& path, const std::string& reason) {
  if (named_.size() < kFoldersNamed) named_.push_back({path, reason});
  ++total_;
}

std::string UnlistedFolderSummary::TakeText() {
  std::string text = total_ == 1 ? std::string("A folder could not be listed; no file below it is in the list:")
                                 : std::to_string(total_) +
                                       " folders could not be listed; no file below them is in the list:";
  for (const UnlistedFolder& folder : named_) text += "\n" + folder.path + ": " + folder.reason;
  // total_ counts the folders beyond the named ones too: 12 added give ten lines and "and 2 more".
  if (total_ > named_.size()) text += "\nand " + std::to_string(total_ - named_.size()) + " more";
  *this = UnlistedFolderSummary{};
  return text;
}

}  // namespace provendex
