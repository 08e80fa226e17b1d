#include "provendex/damage_judgement.h"

#include <sys/stat.h>

#include <cstdio>

namespace provendex {

namespace {

constexpr std::string_view kRecordedStart = "# Recorded ";
constexpr std::string_view kRecordedBy = " by Provendex ";
constexpr std::size_t kMomentLength = 20;  // "2026-12-15T06:29:08Z"

}  // namespace

std::optional<DamageFacts> NotModifiedSince(const std::string& path, std::time_t recordedAt) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  if (info.st_mtim.tv_sec > recordedAt - kModificationTimeMargin) return std::nullopt;
  return DamageFacts{static_cast<std::uint64_t>(info.st_size), info.st_mtim.tv_sec, recordedAt};
}

std::string RecordedLine(std::time_t when, std::string_view version) {
  std::tm utc{};
  ::gmtime_r(&when, &utc);
  char moment[64];
  std::snprintf(moment, sizeof moment, "%04d-%02d-%02dT%02d:%02d:%02dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
  std::string line(kRecordedStart);
  line.append(moment).append(kRecordedBy).append(version);
  return line;
}

std::optional<std::time_t> RecordedLineMoment(std::string_view line) {
  if (!line.starts_with(kRecordedStart)) return std::nullopt;
  line.remove_prefix(kRecordedStart.size());
  if (line.size() < kMomentLength || !line.substr(kMomentLength).starts_with(kRecordedBy)) return std::nullopt;
  const std::string_view moment = line.substr(0, kMomentLength);
  // Every place a digit but the separators of "YYYY-MM-DDTHH:MM:SSZ".
  constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:ddZ";
  for (std::size_t at = 0; at < kMomentLength; ++at) {
    const bool digit = moment[at] >= '0' && moment[at] <= '9';
    if (kShape[at] == 'd' ? !digit : moment[at] != kShape[at]) return std::nullopt;
  }
  const auto number = [moment](std::size_t at, std::size_t length) {
    int value = 0;
    for (std::size_t i = at; i < at + length; ++i) value = value * 10 + (moment[i] - '0');
    return value;
  };
  std::tm utc{};
  utc.tm_year = number(0, 4) - 1900;
  utc.tm_mon = number(5, 2) - 1;
  utc.tm_mday = number(8, 2);
  utc.tm_hour = number(11, 2);
  utc.tm_min = number(14, 2);
  utc.tm_sec = number(17, 2);
  if (utc.tm_mon > 11 || utc.tm_mday < 1 || utc.tm_mday > 31 || utc.tm_hour > 23 || utc.tm_min > 59 ||
      utc.tm_sec > 60) {
    return std::nullopt;
  }
  const std::time_t when = ::timegm(&utc);
  // A date that does not exist (30 February) is no moment the line was written.
  std::tm back{};
  if (::gmtime_r(&when, &back) == nullptr || back.tm_mday != number(8, 2)) return std::nullopt;
  return when;
}

}  // namespace provendex
