// Reading a digest-list file back into the document: OpenDigestFile
// re-digests every file the list names, OpenDigestFileLessProcessing only
// loads the recorded lines.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "provendex/digest_document.h"
#include "provendex/path_rules.h"
#include "provendex/internal/regular_file.h"

namespace provendex {
namespace {

// This byte ends the file: it and everything after it are ignored.
constexpr unsigned char kEndOfFileByte = 0x1A;
constexpr std::size_t kReadChunkSize = 1 << 16;

// The number of leading bytes of `bytes` (at most `limit`) that need no
// look of their own: every byte but a line feed, carriage return, NUL or
// 0x1A. The library's memchr looks at many bytes at a time: one search for
// the end of the line, then three within it.
std::size_t OrdinaryRunLength(const char* bytes, std::size_t limit) {
  std::size_t length = limit;
  for (const char special : {'\n', '\r', '\0', static_cast<char>(kEndOfFileByte)}) {
    if (const void* found = std::memchr(bytes, special, length))
      length = static_cast<std::size_t>(static_cast<const char*>(found) - bytes);
  }
  return length;
}

// One line of a list file as read.
struct ListLine {
  std::string text;         // the characters up to the first NUL
  std::size_t length = 0;   // every character, NULs included, carriage returns not
  bool tooLong = false;     // longer than kLongestListLine: `text` holds only its head
};

// The lines of an open list file, read through one buffer. Carriage returns
// are dropped wherever they stand; 0x1A and a read error end the file.
class ListLineReader {
 public:
  explicit ListLineReader(int fd) : fd_(fd), buffer_(kReadChunkSize) {}
  ~ListLineReader() { ::close(fd_); }
  ListLineReader(const ListLineReader&) = delete;
  ListLineReader& operator=(const ListLineReader&) = delete;

  // Reads the next line: the characters up to a line feed (which is
  // consumed), or to the end of the file. Characters after a NUL count
  // towards the line's length but are not kept. A line longer than
  // kLongestListLine is read to its line feed without being stored, so its
  // length does not bound the memory it takes. Returns false when the end of
  // the file came before any character (the line is then empty).
  bool ReadLine(ListLine& line) {
    line.text.clear();
    line.length = 0;
    line.tooLong = false;
    bool textEnded = false;
    for (;;) {
      if (position_ == end_ && !Fill()) return line.length > 0;
      if (line.tooLong) {
        if (SkipToLineFeed()) return true;
        continue;
      }
      if (!textEnded) {
        // The bulk of a line is ordinary bytes: take them in one append.
        const char* run = buffer_.data() + position_;
        const std::size_t length =
            OrdinaryRunLength(run, std::min(end_ - position_, kLongestListLine - line.length));
        line.text.append(run, length);
        line.length += length;
        position_ += length;
        if (position_ == end_) continue;
      }
      const unsigned char byte = static_cast<unsigned char>(buffer_[position_++]);
      if (byte == '\r') continue;
      if (byte == kEndOfFileByte) {
        EndHere();
        continue;
      }
      if (byte == '\n') return true;
      if (line.length == kLongestListLine) {
        line.tooLong = true;
        continue;
      }
      ++line.length;
      if (byte == '\0') textEnded = true;
      if (!textEnded) line.text.push_back(static_cast<char>(byte));
    }
  }

 private:
  // Passes over the buffered bytes of an over-long line. True when its line
  // feed was consumed; a 0x1A on the way ends the file instead.
  bool SkipToLineFeed() {
    const char* from = buffer_.data() + position_;
    const std::size_t available = end_ - position_;
    const void* lineFeed = std::memchr(from, '\n', available);
    const std::size_t span =
        lineFeed ? static_cast<std::size_t>(static_cast<const char*>(lineFeed) - from) : available;
    if (std::memchr(from, kEndOfFileByte, span) != nullptr) {
      EndHere();
      return false;
    }
    position_ += span;
    if (!lineFeed) return false;
    ++position_;
    return true;
  }

  void EndHere() {
    atEnd_ = true;
    position_ = end_;
  }

  bool Fill() {
    if (atEnd_) return false;
    ssize_t count;
    do {
      count = ::read(fd_, buffer_.data(), buffer_.size());
    } while (count < 0 && errno == EINTR);
    if (count <= 0) {
      atEnd_ = true;
      return false;
    }
    position_ = 0;
    end_ = static_cast<std::size_t>(count);
    return true;
  }

  int fd_;
  std::vector<char> buffer_;
  std::size_t position_ = 0;
  std::size_t end_ = 0;
  bool atEnd_ = false;
};

// Whether a line holds something the readers take: a comment, or a digest
// line with a path. An empty line is no loss; any other line is.
bool Understood(const ListLine& line) {
  return line.length == 0 || (!line.tooLong && (IsCommentLine(line.text) || !LinePath(line.text).empty()));
}

// The lines a read could not take, by their 1-based numbers in the file.
class NotUnderstoodLines {
 public:
  void Note(const ListLine& line) {
    ++lineNumber_;
    if (Understood(line)) return;
    if (shown_.size() < kNumbersShown) shown_.push_back(lineNumber_);
    ++count_;
  }
  std::uint64_t Count() const { return count_; }

  // "x.md5: 3 lines were not understood (lines 1, 2, 5)", with at most the
  // first 20 line numbers and how many more there were.
  std::string Text(const std::string& path) const {
    std::string text = path + ": " + std::to_string(count_) +
                       (count_ == 1 ? " line was not understood (line " : " lines were not understood (lines ");
    for (std::size_t i = 0; i < shown_.size(); ++i) {
      if (i > 0) text += ", ";
      text += std::to_string(shown_[i]);
    }
    if (count_ > shown_.size()) text += " and " + std::to_string(count_ - shown_.size()) + " more";
    return text + ")";
  }

 private:
  static constexpr std::size_t kNumbersShown = 20;
  std::uint64_t lineNumber_ = 0;
  std::uint64_t count_ = 0;
  std::vector<std::uint64_t> shown_;
};

enum class Reading { ProcessEveryFile, LoadRecordedLines };

// Announces the full paths the list file names, in order, to a provider that
// digests ahead, a bounded number of them ahead of the line being processed:
// the list is read a second time alongside, so the provider's queue, and the
// memory it takes, stay the same size however long the list is.
class PathsAhead {
 public:
  PathsAhead(const std::string& path, const std::string& listDirectory, const std::string& listDrive,
             PathRules rules)
      : listDirectory_(listDirectory), listDrive_(listDrive), rules_(rules) {
    const int fd = OpenRegularFile(path);
    if (fd >= 0) reader_.emplace(fd);
  }

  // The number of paths the list names, counted by a read of its own that
  // keeps none of them: the work total a progress display shows.
  static std::uint64_t Count(const std::string& path) {
    const int fd = OpenRegularFile(path);
    if (fd < 0) return 0;
    ListLineReader reader(fd);
    ListLine line;
    std::uint64_t count = 0;
    for (bool more = true; more;) {
      more = reader.ReadLine(line);
      if (NamesAFile(line)) ++count;
    }
    return count;
  }

  // Called before the path numbered `processed` (from 0) is processed: keeps
  // at least kLeast and at most kMost of them announced ahead of it.
  void Before(DigestDocument& doc, std::uint64_t processed) {
    if (!reader_ || announced_ >= processed + kLeast) return;
    std::vector<std::string> paths;
    ListLine line;
    bool more = true;
    while (more && announced_ < processed + kMost) {
      more = reader_->ReadLine(line);
      if (!NamesAFile(line)) continue;
      paths.push_back(ResolveRecordedPath(LinePath(line.text), listDirectory_, listDrive_, rules_));
      ++announced_;
    }
    if (!more) reader_.reset();
    doc.AnnouncePaths(std::move(paths));
  }

 private:
  static constexpr std::uint64_t kLeast = 4096;
  static constexpr std::uint64_t kMost = 2 * kLeast;

  static bool NamesAFile(const ListLine& line) {
    return !line.tooLong && !IsCommentLine(line.text) && !LinePath(line.text).empty();
  }

  const std::string& listDirectory_;
  const std::string& listDrive_;
  const PathRules rules_;
  std::optional<ListLineReader> reader_;
  std::uint64_t announced_ = 0;
};

// The steps both readers share. Everything the read needs (the file, the
// line, the list file's folder and drive) is local, so a second read started
// from a pending message leaves this one alone.
bool ReadDigestList(DigestDocument& doc, const std::string& listPath, Reading reading,
                    bool updateMode) {
  // A copy: the caller may have passed a string of the document's own, which
  // a command run from a pending message could change.
  const std::string path = listPath;
  const int fd = OpenRegularFile(path);
  if (fd < 0) {
    doc.Report().listOpenFailures++;
    doc.Front().InformationBox("Error opening " + path, doc.ApplicationTitle());
    return false;
  }
  ListLineReader reader(fd);

  const PathRules rules = doc.Settings().pathRules;
  const std::string listDirectory = DirectoryPart(path, rules);
  const std::string listDrive = DrivePart(path, rules);

  DigestDocument::WorkScope work(doc);
  std::optional<PathsAhead> pathsAhead;
  if (reading == Reading::ProcessEveryFile && doc.Provider().WantsLookAhead()) {
    doc.AddToWorkTotal(PathsAhead::Count(path));
    pathsAhead.emplace(path, listDirectory, listDrive, rules);
  }
  std::uint64_t pathsProcessed = 0;

  ListLine read;
  const std::string& line = read.text;
  NotUnderstoodLines notUnderstood;
  bool more = true;
  while (more && !doc.CancelRequested()) {
    more = reader.ReadLine(read);
    notUnderstood.Note(read);
    // The empty line met at the end of the file is handled all the same,
    // like any line without a path.
    if (!read.tooLong && IsCommentLine(line)) {
      doc.AddCommentLine(line);
      if (reading == Reading::ProcessEveryFile) doc.Front().ProcessPendingMessages();
      continue;
    }
    const std::string_view recordedPath = read.tooLong ? std::string_view() : LinePath(line);
    if (!recordedPath.empty()) {
      const std::string fullPath = ResolveRecordedPath(recordedPath, listDirectory, listDrive, rules);
      if (reading == Reading::ProcessEveryFile) {
        if (pathsAhead) pathsAhead->Before(doc, pathsProcessed++);
        doc.ProcessFile(fullPath, std::string(LineDigest(line)), updateMode);
      } else {
        doc.StoreEntry(fullPath, LineTimestamp(line), LineDigest(line));
      }
    }
    doc.Front().ProcessPendingMessages();
  }

  // A read cancelled part-way does not make the list current: a later Save
  // would write the part that was read over the whole file.
  if (!doc.CancelRequested()) {
    doc.SetStatusText("Finished : " + path);
    doc.SetCurrentFile(path);
    doc.SetSaveDialogFileName(doc.CurrentFile());
  }
  // Said also after a cancelled read: the lines were skipped all the same.
  if (notUnderstood.Count() > 0) {
    doc.Report().linesNotUnderstood += notUnderstood.Count();
    doc.Front().InformationBox(notUnderstood.Text(path), doc.ApplicationTitle());
  }
  return true;
}

}  // namespace

void DigestDocument::OpenDigestFile(const std::string& path, bool updateMode) {
  ReadDigestList(*this, path, Reading::ProcessEveryFile, updateMode);
}

bool DigestDocument::OpenDigestFileLessProcessing(const std::string& path) {
  return ReadDigestList(*this, path, Reading::LoadRecordedLines, false);
}

}  // namespace provendex
