// Telling a collection that could not be reached (its disk not mounted)
// from one whose files are all gone: when no file a list names was found,
// and the folder that holds them all is absent, or empty as a mount point
// with nothing mounted on it is, the honest finding is one sentence about
// that folder, not a MISSING line for every file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "provendex/check_report.h"

namespace provendex {

// The folder that holds every file of `report`, when the check found none
// of them (every file checked missing, at least one) and that folder is
// empty, or absent and not below `namesFolder` (the folder the list's names
// are relative to, which is there: an absent folder below it was removed,
// as a mount point would not be); none otherwise. Absolute paths in, an absolute folder
// out, without a trailing "/" and with "." and ".." taken out.
std::optional<std::string> UnreachableCollectionFolder(const CheckReport& report, const std::string& namesFolder);

// Where a report stood before one list of a longer piece of work was
// checked, so that the list's own files are judged apart.
struct CheckReportMark {
  std::size_t findings = 0;
  std::uint64_t filesChecked = 0;
  std::uint64_t missing = 0;
};
CheckReportMark MarkOf(const CheckReport& report);
// As above, for the files checked since `mark`.
std::optional<std::string> UnreachableCollectionFolder(const CheckReport& report, const std::string& namesFolder,
                                                       const CheckReportMark& mark);

// "photos.md5: the collection at /media/disk1/photos could not be reached
// (is the disk mounted?)"
std::string UnreachableCollectionText(const std::string& list, const std::string& folder);

}  // namespace provendex
