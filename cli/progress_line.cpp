/*
 * Times and draws the progress line. Start() sets the moment that both the quiet start and the
 * rate count from, so it must run before Show(). Show() notes in shown_ that a line has been
 * drawn, and Erase() writes only if so.
 */
#include "progress_line.h"

#include <cstdio>

namespace provendex::cli {
namespace {

constexpr auto kQuietStart = std::chrono::milliseconds(500);
constexpr auto kRefresh = std::chrono::milliseconds(100);

}  // namespace

void ProgressLine::Start() {
  started_ = Clock::now();
  lastShown_ = started_;
}

void ProgressLine::Show(const WorkProgress& progress) {
  if (!enabled_) return;
  const Clock::time_point now = Clock::now();
  // The first line comes after 500 ms, later ones at least 100 ms apart; `seconds` is thus never
  // below 0.5 when it divides.
  if (now - started_ < kQuietStart || now - lastShown_ < kRefresh) return;
  lastShown_ = now;
  const double seconds = std::chrono::duration<double>(now - started_).count();
  const double megabytes = static_cast<double>(progress.bytesDone) / 1e6;
  if (progress.filesTotal > 0) {
    // While a folder is walked, the total is what the walk has found so far.
    std::fprintf(stderr, "\r\033[K%llu of %llu files%s, %.1f MB, %.1f MB/s",
                 static_cast<unsigned long long>(progress.filesDone),
                 static_cast<unsigned long long>(progress.filesTotal),
                 progress.filesTotalGrowing ? " found so far" : "", megabytes, megabytes / seconds);
  } else {
    std::fprintf(stderr, "\r\033[K%llu files, %.1f MB, %.1f MB/s",
                 static_cast<unsigned long long>(progress.filesDone), megabytes, megabytes / seconds);
  }
  std::fflush(stderr);
  shown_ = true;
}

void ProgressLine::Erase() {
  if (!shown_) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  shown_ = false;
}

}  // namespace provendex::cli
