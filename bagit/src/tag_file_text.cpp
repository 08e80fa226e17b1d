/*
 * Reads a tag file whole, converts it to UTF-8 and cuts it into lines. The three steps are
 * separate calls: ReadTagFileBytes fills a string, DecodeTagFile replaces its content in place,
 * and ForEachTagLine or SplitTagLines divides the result. The line cutter looks for single CR and
 * LF bytes, so text in an encoding such as UTF-16 must be decoded first.
 */
#include "provendex/tag_file_text.h"

#include <iconv.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "provendex/file_digest.h"
#include "provendex/internal/regular_file.h"

namespace provendex {
namespace {

// Case, hyphens and underscores are ignored, so "UTF-8", "utf8" and "Utf_8" all match.
bool IsUtf8Name(const std::string& encoding) {
  std::string folded;
  for (const char c : encoding) {
    if (c != '-' && c != '_') folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return folded == "utf8";
}

// Owns one iconv handle and closes it at the end of its scope. Copying is forbidden because two
// owners would close the same handle twice.
class Converter {
 public:
  explicit Converter(const std::string& from) : handle_(iconv_open("UTF-8", from.c_str())) {}
  ~Converter() {
    if (Open()) iconv_close(handle_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool Open() const { return handle_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return handle_; }

 private:
  iconv_t handle_;
};

}  // namespace

bool DecodeTagFile(std::string& bytes, const std::string& encoding, std::string& error) {
  // UTF-8 text is returned as it is, without a check that its bytes are valid.
  if (IsUtf8Name(encoding)) return true;
  Converter converter(encoding);
  if (!converter.Open()) {
    error = "the encoding " + encoding + " is not known";
    return false;
  }
  std::string text;
  std::string& input = bytes;
  char* in = input.data();
  std::size_t inLeft = input.size();
  char chunk[16384];
  while (inLeft > 0) {
    char* out = chunk;
    std::size_t outLeft = sizeof chunk;
    const std::size_t done = iconv(converter.get(), &in, &inLeft, &out, &outLeft);
    // Saved at once, since append may allocate and change errno.
    const int why = errno;
    text.append(chunk, static_cast<std::size_t>(out - chunk));
    if (done != static_cast<std::size_t>(-1)) continue;
    // E2BIG only means that the chunk is full; iconv has moved `in` and `inLeft` on, so the next
    // round resumes there.
    if (why == E2BIG) continue;
    error = "its bytes are not " + encoding + " (at byte " +
            std::to_string(input.size() - inLeft) + ")";
    return false;
  }
  // A call without input has iconv finish the conversion and write what a stateful encoding may
  // still hold back.
  char* out = chunk;
  std::size_t outLeft = sizeof chunk;
  iconv(converter.get(), nullptr, nullptr, &out, &outLeft);
  text.append(chunk, static_cast<std::size_t>(out - chunk));
  // Only a complete conversion reaches the swap, so on failure `bytes` keeps its old content.
  bytes.swap(text);
  return true;
}

// CR, LF and CR LF each end a line. "a\r\n\nb" gives "a", "" and "b", and an end at the very end
// of the text adds no empty line.
void ForEachTagLine(std::string_view text, const std::function<void(std::string_view)>& each) {
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      each(text.substr(start));
      break;
    }
    each(text.substr(start, end - start));
    start = end + 1;
    if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
}

std::vector<std::string> SplitTagLines(std::string_view text) {
  std::vector<std::string> lines;
  ForEachTagLine(text, [&lines](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

bool ReadTagFileBytes(const std::string& path, std::string& bytes, std::string& error) {
  off_t size = 0;
  const int fd = OpenRegularFile(path, &size);
  if (fd < 0) {
    error = DigestErrorText(errno);
    return false;
  }
  // Cleared only once the file is open; if reading fails later, `bytes` holds the part read so
  // far.
  bytes.clear();
  bytes.reserve(static_cast<std::size_t>(size));
  unsigned char buffer[65536];
  const std::uint64_t bound = static_cast<std::uint64_t>(size) + ReadingBound(static_cast<std::uint64_t>(size));
  for (;;) {
    const ssize_t got = ReadPart(fd, buffer, sizeof buffer);
    if (got < 0) {
      error = DigestErrorText(errno);
      ::close(fd);
      return false;
    }
    if (got == 0) break;
    bytes.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(got));
    if (bytes.size() > bound) {
      error = DigestErrorText(kFileNeverEnds);
      ::close(fd);
      return false;
    }
  }
  ::close(fd);
  return true;
}

}  // namespace provendex
