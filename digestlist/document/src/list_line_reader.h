// The lines of an open list file, read through one buffer, and the count of
// those a read could not take. Internal to the list reader.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "provendex/digest_document.h"

namespace provendex {

// One line of a list file as read.
struct ListLine {
  std::string text;         // the characters up to the first NUL
  std::size_t length = 0;   // every character, NULs included, dropped carriage returns not
  bool tooLong = false;     // longer than kLongestListLine: `text` holds only its head
  // Whether the line is whole in `text`: no NUL cut it short, not too long.
  bool Whole() const { return !tooLong && length == text.size(); }
};

// How the bytes of a list file are taken before it is split into lines.
enum class ListBytes {
  // The program's own lists: carriage returns are dropped wherever they
  // stand, and 0x1A ends the file.
  Filtered,
  // GNU and BSD lists as md5sum reads them: every byte is part of its line
  // (a carriage return before the line feed is taken off by the layout).
  Raw,
};

// Reads lines; a read error ends the file, and is kept for the caller to
// tell. Owns the descriptor.
class ListLineReader {
 public:
  ListLineReader(int fd, ListBytes bytes) : fd_(fd), bytes_(bytes), buffer_(kReadChunkSize) {}
  ~ListLineReader() { ::close(fd_); }
  ListLineReader(const ListLineReader&) = delete;
  ListLineReader& operator=(const ListLineReader&) = delete;

  // Starts again from the first byte, taking the bytes as `bytes` says.
  // False when the file cannot be read from its start again.
  bool Rewind(ListBytes bytes) {
    bytes_ = bytes;
    position_ = end_ = 0;
    atEnd_ = false;
    readError_ = 0;
    linesRead_ = 0;
    endOfFileByteLine_ = 0;
    return ::lseek(fd_, 0, SEEK_SET) == 0;
  }

  // The error number of the read that failed and so ended the file; 0 when
  // the file was read to its end (or its 0x1A).
  int ReadError() const { return readError_; }
  // In a filtered file: the 1-based number of the line in which a 0x1A ended
  // the file while bytes still followed it, which the reading never saw;
  // 0 when none did.
  std::uint64_t EndOfFileByteLine() const { return endOfFileByteLine_; }

  // Reads the next line: the characters up to a line feed (which is
  // consumed), or to the end of the file. Characters after a NUL count
  // towards the line's length but are not kept. A line longer than
  // kLongestListLine is read to its line feed without being stored, so its
  // length does not bound the memory it takes. Returns false when the end of
  // the file came before any character (the line is then empty). With
  // `readPastTooLong` false, a line is returned as soon as it is known to be
  // too long, its rest unread: for a look that reads no further than that.
  bool ReadLine(ListLine& line, bool readPastTooLong = true) {
    line.text.clear();
    line.length = 0;
    line.tooLong = false;
    ++linesRead_;
    bool textEnded = false;
    const bool filtered = bytes_ == ListBytes::Filtered;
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
      if (byte == '\n') return true;
      if (filtered && byte == '\r') continue;
      if (filtered && byte == kEndOfFileByte) {
        EndHere(position_);
        continue;
      }
      if (line.length == kLongestListLine) {
        line.tooLong = true;
        if (!readPastTooLong) return true;
        continue;
      }
      ++line.length;
      if (byte == '\0') textEnded = true;
      if (!textEnded) line.text.push_back(static_cast<char>(byte));
    }
  }

 private:
  // This byte ends a filtered file: it and everything after it are ignored.
  static constexpr unsigned char kEndOfFileByte = 0x1A;
  static constexpr std::size_t kReadChunkSize = 1 << 16;

  // The number of leading bytes of `bytes` (at most `limit`) that need no
  // look of their own: every byte above 0x1A, so never a line feed, carriage
  // return, NUL or 0x1A. Tested eight at a time in one 64-bit word: a byte
  // below 0x1B, and only such a byte, sets its top bit in the word's
  // "less than" mask, and the lowest byte so marked is exact (a borrow only
  // runs towards higher bytes).
  static std::size_t OrdinaryRunLength(const char* bytes, std::size_t limit) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHighBits = 0x8080808080808080u;
    constexpr std::uint64_t kBelow = kOnes * (kEndOfFileByte + 1);
    std::size_t length = 0;
    for (; length + 8 <= limit; length += 8) {
      std::uint64_t word;
      std::memcpy(&word, bytes + length, 8);
      const std::uint64_t special = (word - kBelow) & ~word & kHighBits;
      if (special != 0) return length + static_cast<std::size_t>(std::countr_zero(LittleEndian(special))) / 8;
    }
    while (length < limit && static_cast<unsigned char>(bytes[length]) > kEndOfFileByte) ++length;
    return length;
  }

  // The word as a little-endian machine would have loaded it, so that its
  // lowest bits are its first byte.
  static std::uint64_t LittleEndian(std::uint64_t word) {
    if constexpr (std::endian::native == std::endian::big) return __builtin_bswap64(word);
    return word;
  }

  // Passes over the buffered bytes of an over-long line. True when its line
  // feed was consumed; in a filtered file a 0x1A on the way ends it instead.
  bool SkipToLineFeed() {
    const char* from = buffer_.data() + position_;
    const std::size_t available = end_ - position_;
    const void* lineFeed = std::memchr(from, '\n', available);
    const std::size_t span =
        lineFeed ? static_cast<std::size_t>(static_cast<const char*>(lineFeed) - from) : available;
    if (bytes_ == ListBytes::Filtered) {
      if (const void* end = std::memchr(from, kEndOfFileByte, span)) {
        EndHere(static_cast<std::size_t>(static_cast<const char*>(end) - buffer_.data()) + 1);
        return false;
      }
    }
    position_ += span;
    if (!lineFeed) return false;
    ++position_;
    return true;
  }

  // A 0x1A ends the file; `after` is the buffer position just past it. What
  // follows it is never read, so its presence is noted: a list written back
  // from this reading would lose it.
  void EndHere(std::size_t after) {
    atEnd_ = true;
    if (after < end_ || MoreToRead()) endOfFileByteLine_ = linesRead_;
    position_ = end_;
  }

  bool MoreToRead() {
    char byte;
    return Read(&byte, 1) > 0;
  }

  // Reads into `buffer`; 0 at the end of the file and after a failed read,
  // whose error is kept.
  std::size_t Read(char* buffer, std::size_t capacity) {
    for (;;) {
      const ssize_t got = ::read(fd_, buffer, capacity);
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno == EINTR) continue;
      readError_ = errno;
      return 0;
    }
  }

  bool Fill() {
    if (atEnd_) return false;
    // A read error ends the lines just as the end of the file does; the
    // caller asks ReadError() whether the list was read whole.
    const std::size_t count = Read(buffer_.data(), buffer_.size());
    if (count == 0) {
      atEnd_ = true;
      return false;
    }
    position_ = 0;
    end_ = count;
    return true;
  }

  int fd_;
  ListBytes bytes_;
  std::vector<char> buffer_;
  std::size_t position_ = 0;
  std::size_t end_ = 0;
  bool atEnd_ = false;
  int readError_ = 0;
  std::uint64_t linesRead_ = 0;
  std::uint64_t endOfFileByteLine_ = 0;
};

// The lines a read could not take, by their 1-based numbers in the file.
class NotUnderstoodLines {
 public:
  void Note(bool understood) {
    ++lineNumber_;
    if (understood) return;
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

}  // namespace provendex
