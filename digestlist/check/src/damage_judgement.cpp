/*
 * Judges damage by comparing a file's modification time with the moment its digest was recorded,
 * and writes and reads back the list line that carries that moment.
 */
#include "provendex/damage_judgement.h"

#include <sys/stat.h>

#include "provendex/utc_moment.h"

namespace provendex {

namespace {

constexpr std::string_view kRecordedStart = "# Recorded ";
constexpr std::string_view kRecordedBy = " by Provendex ";

}  // namespace

std::optional<DamageFacts> NotModifiedSince(const std::string& path, std::time_t recordedAt) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  // With recordedAt 100, a time of 98 still counts as not modified since, and 99 does not.
  if (info.st_mtim.tv_sec > recordedAt - kModificationTimeMargin) return std::nullopt;
  return DamageFacts{static_cast<std::uint64_t>(info.st_size), info.st_mtim.tv_sec, recordedAt};
}

std::string RecordedLine(std::time_t when, std::string_view version) {
  std::string line(kRecordedStart);
  line.append(UtcMomentText(when)).append(kRecordedBy).append(version);
  return line;
}

std::optional<std::time_t> RecordedLineMoment(std::string_view line) {
  if (!line.starts_with(kRecordedStart)) return std::nullopt;
  line.remove_prefix(kRecordedStart.size());
  // The length is tested first, as substr throws past the end of the text.
  if (line.size() < kUtcMomentLength || !line.substr(kUtcMomentLength).starts_with(kRecordedBy)) return std::nullopt;
  return UtcMomentOf(line.substr(0, kUtcMomentLength));
}

}  // namespace provendex
