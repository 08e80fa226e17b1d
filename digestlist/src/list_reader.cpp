// Reading a digest-list file back into the document: OpenDigestFile
// re-digests every file the list names, OpenDigestFileLessProcessing only
// loads the recorded lines.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <string>
#include <vector>

#include "provendex/digest_document.h"
#include "provendex/path_rules.h"
#include "provendex/internal/regular_file.h"

namespace provendex {
namespace {

// A read stores at most this many characters; a line that goes on past them
// makes the read fail, which ends the file.
constexpr std::size_t kMaxLineLength = 4094;
// This byte ends the file: it and everything after it are ignored.
constexpr unsigned char kEndOfFileByte = 0x1A;
constexpr std::size_t kReadChunkSize = 1 << 16;

// The number of leading bytes of `bytes` (at most `limit`) that need no
// look of their own: every byte above 0x1A, so never a line feed, carriage
// return, NUL or 0x1A. Tested 32 at a time, which the compiler vectorises.
std::size_t OrdinaryRunLength(const char* bytes, std::size_t limit) {
  constexpr std::size_t kBlock = 32;
  const auto ordinary = [](char c) { return static_cast<unsigned char>(c) > kEndOfFileByte; };
  std::size_t length = 0;
  while (length + kBlock <= limit) {
    bool special = false;
    for (std::size_t k = 0; k < kBlock; ++k) special |= !ordinary(bytes[length + k]);
    if (special) break;
    length += kBlock;
  }
  while (length < limit && ordinary(bytes[length])) ++length;
  return length;
}

// The lines of an open list file, read through one buffer. Carriage returns
// are dropped wherever they stand; 0x1A and a read error end the file.
class ListLineReader {
 public:
  explicit ListLineReader(int fd) : fd_(fd), buffer_(kReadChunkSize) {}
  ~ListLineReader() { ::close(fd_); }
  ListLineReader(const ListLineReader&) = delete;
  ListLineReader& operator=(const ListLineReader&) = delete;

  // Reads the next line into `text`: the characters up to a line feed (which
  // is consumed), cut short at a NUL. Characters after a NUL still count
  // towards the limit, as they fill the line's storage all the same. Returns
  // false when the read failed: the end of the file came before any
  // character, or 4094 characters were not followed by a line feed. The text
  // of a failed read is still the line that was read.
  bool ReadLine(std::string& text) {
    text.clear();
    std::size_t stored = 0;
    bool textEnded = false;
    for (;;) {
      if (position_ == end_ && !Fill()) return stored > 0 && stored < kMaxLineLength;
      if (!textEnded) {
        // The bulk of a line is ordinary bytes: take them in one append.
        const char* run = buffer_.data() + position_;
        const std::size_t length =
            OrdinaryRunLength(run, std::min(end_ - position_, kMaxLineLength - stored));
        text.append(run, length);
        stored += length;
        position_ += length;
        if (position_ == end_) continue;
      }
      const unsigned char byte = static_cast<unsigned char>(buffer_[position_++]);
      if (byte == '\r') continue;
      if (byte == kEndOfFileByte) {
        atEnd_ = true;
        position_ = end_;
        continue;
      }
      if (byte == '\n') return true;
      if (stored == kMaxLineLength) return false;
      ++stored;
      if (byte == '\0') textEnded = true;
      if (!textEnded) text.push_back(static_cast<char>(byte));
    }
  }

 private:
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

enum class Reading { ProcessEveryFile, LoadRecordedLines };

// The full paths the list file names, in order, for a provider that digests
// ahead: the list is read once more, by the same rules, before its lines are
// processed.
std::vector<std::string> RecordedPaths(const std::string& path, const std::string& listDirectory,
                                       const std::string& listDrive, PathRules rules) {
  std::vector<std::string> paths;
  const int fd = OpenRegularFile(path);
  if (fd < 0) return paths;
  ListLineReader reader(fd);
  std::string line;
  for (bool more = true; more;) {
    more = reader.ReadLine(line);
    if (IsCommentLine(line) || LinePath(line).empty()) continue;
    paths.push_back(ResolveRecordedPath(LinePath(line), listDirectory, listDrive, rules));
  }
  return paths;
}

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
  if (reading == Reading::ProcessEveryFile && doc.Provider().WantsLookAhead()) {
    std::vector<std::string> paths = RecordedPaths(path, listDirectory, listDrive, rules);
    doc.AddToWorkTotal(paths.size());
    doc.AnnouncePaths(std::move(paths));
  }

  std::string line;
  bool lastReadSucceeded = true;
  while (lastReadSucceeded && !doc.CancelRequested()) {
    lastReadSucceeded = reader.ReadLine(line);
    // The line of a failed read is handled all the same: the head of an
    // over-long line, or the empty line met at the end of the file.
    if (IsCommentLine(line)) {
      doc.AddCommentLine(line);
      if (reading == Reading::ProcessEveryFile) doc.Front().ProcessPendingMessages();
      continue;
    }
    const std::string_view recordedPath = LinePath(line);
    if (!recordedPath.empty()) {
      const std::string fullPath = ResolveRecordedPath(recordedPath, listDirectory, listDrive, rules);
      if (reading == Reading::ProcessEveryFile) {
        doc.ProcessFile(fullPath, std::string(LineDigest(line)), updateMode);
      } else {
        doc.StoreEntry(fullPath, LineTimestamp(line), LineDigest(line));
      }
    }
    doc.Front().ProcessPendingMessages();
  }

  // A read cancelled part-way does not make the list current: a later Save
  // would write the part that was read over the whole file.
  if (doc.CancelRequested()) return true;
  doc.SetStatusText("Finished : " + path);
  doc.SetCurrentFile(path);
  doc.SetSaveDialogFileName(doc.CurrentFile());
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
