#include "provendex/lists_ahead.h"

#include <unistd.h>

#include <algorithm>
#include <utility>

#include "list_line_reader.h"
#include "list_reading.h"
#include "provendex/internal/regular_file.h"
#include "provendex/list_lock.h"

namespace provendex {
namespace {

// Announced and not yet processed, across the lists: at fewer than kLeast the
// lists ahead are read until kMost are. As many as the digest engine may
// start ahead of the caller (its filesAhead), so that the small files of the
// lists behind a large file are hashed beside it.
constexpr std::size_t kLeast = 32768;
constexpr std::size_t kMost = 65536;

}  // namespace

struct ListsAhead::Frontier {
  Frontier(int fd, ListFormat format, NameBase base) : reader(fd, ListBytes::Raw), format(format), base(std::move(base)) {}
  ListLineReader reader;
  ListFormat format;
  NameBase base;
  std::uint64_t entriesRead = 0;  // taken or not, the place of the next one
};

ListsAhead::ListsAhead(std::vector<std::string> lists, DigestDocument::Options options)
    : lists_(std::move(lists)), options_(std::move(options)) {}

ListsAhead::~ListsAhead() = default;

ListsAhead::Announced ListsAhead::Begin(const std::string& list) {
  const auto found = std::find(lists_.begin() + static_cast<std::ptrdiff_t>(next_), lists_.end(), list);
  if (found == lists_.end()) {
    // A list read out of the run's order: what it announces goes behind
    // what was announced for the others.
    Forget();
    return {};
  }
  const auto place = static_cast<std::size_t>(found - lists_.begin());
  Announced announced;
  // The lists before it were passed over (they could not be opened): what
  // was announced for them is never asked for.
  while (!ahead_.empty() && ahead_.front().place <= place) {
    entriesAhead_ -= ahead_.front().announced.paths.size();
    if (ahead_.front().place == place) announced = std::move(ahead_.front().announced);
    ahead_.pop_front();
  }
  if (ahead_.empty()) frontier_.reset();
  next_ = place + 1;
  readFrom_ = std::max(readFrom_, next_);
  waiting_ = false;
  return announced;
}

void ListsAhead::Forget() {
  ahead_.clear();
  frontier_.reset();
  entriesAhead_ = 0;
  readFrom_ = next_;
  waiting_ = false;
}

void ListsAhead::KeepAhead(DigestDocument& doc, std::size_t entriesLeft) {
  if (waiting_ || doc.CancelRequested() || entriesLeft + entriesAhead_ >= kLeast) return;
  while (entriesLeft + entriesAhead_ < kMost) {
    if (!frontier_) {
      // A list read ahead in part, and no further: what follows it waits.
      if (!ahead_.empty() && !ahead_.back().announced.whole) return;
      if (readFrom_ >= lists_.size()) return;
      if (!OpenFrontier(doc, readFrom_)) {
        waiting_ = true;
        return;
      }
      ++readFrom_;
    }
    ReadFrontier(doc, kMost - entriesLeft - entriesAhead_);
  }
}

bool ListsAhead::OpenFrontier(const DigestDocument& doc, std::size_t place) {
  const std::string& path = lists_[place];
  const int fd = OpenRegularFile(path);
  if (fd < 0) return false;
  // A writer rewriting the list holds its lock: the reader will wait for it
  // in the list's turn, the look-ahead does not.
  if (!LockWholeFile(fd, /*exclusive=*/false, {.wait = false, .waiting = {}})) {
    ::close(fd);
    return false;
  }
  auto frontier = std::make_unique<Frontier>(fd, ListFormat{}, NameBaseOf(options_, path));
  const std::optional<ListFormat> decided = DecideLayout(frontier->reader);
  if (!decided) return false;
  frontier->format = WithKindNamedBy(path, *decided);
  if (frontier->format.digest != doc.ListDigestKind()) return false;
  frontier_ = std::move(frontier);
  ahead_.push_back(ListAhead{place, {}});
  return true;
}

void ListsAhead::ReadFrontier(DigestDocument& doc, std::size_t most) {
  Frontier& frontier = *frontier_;
  Announced& announced = ahead_.back().announced;
  std::vector<std::string> paths;
  ListLine line;
  ListEntry entry;
  while (paths.size() < most) {
    const bool more = frontier.reader.ReadLine(line);
    if (MeaningOf(frontier.format, line, entry) == LineMeaning::Entry) {
      const std::string_view name = RecordedName(frontier.format, line, entry);
      if (!options_.takesEntry || options_.takesEntry(name, frontier.entriesRead++)) {
        std::string& path = paths.emplace_back();
        ResolveRecordedPath(name, frontier.base.directory, frontier.base.drive, frontier.base.rules, path);
        announced.paths.push_back(path);
      }
    }
    if (!more) {
      // Read to its end, or to a 0x1A that ends it for its reader too. A
      // read that failed leaves the list read in part: the look-ahead goes
      // no further than what was read.
      announced.whole = frontier.reader.ReadError() == 0;
      frontier_.reset();
      break;
    }
  }
  entriesAhead_ += paths.size();
  doc.AnnouncePaths(std::move(paths));
}

}  // namespace provendex
