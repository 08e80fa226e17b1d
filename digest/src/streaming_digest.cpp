// Digests of any kind: MD5 through the program's own engine, the others
// through libcrypto's EVP interface, which picks the processor's SHA
// instructions where there are any.
#include "provendex/streaming_digest.h"

#include <fcntl.h>

#include <cerrno>
#include <memory>

#include <openssl/err.h>
#include <openssl/evp.h>

#include "provendex/file_digest.h"
#include "page_aligned_buffer.h"
#include "provendex/internal/regular_file.h"
#include "read_whole_file.h"

namespace provendex {
namespace {

// libcrypto's name for each kind that is not MD5.
const char* EvpName(DigestAlgorithm algorithm) {
  // MD5 has no name here because the constructor sets it up and returns before it asks for one.
  switch (algorithm) {
    case DigestAlgorithm::Sha1: return "SHA1";
    case DigestAlgorithm::Sha256: return "SHA256";
    case DigestAlgorithm::Sha512: return "SHA512";
    case DigestAlgorithm::Blake2b512: return "BLAKE2B-512";
    case DigestAlgorithm::Md5: break;
  }
  return "";
}

// libcrypto's explanation of its last failure, emptying its queue of errors
// so that a later failure is not explained by this one.
std::string LibcryptoFailure(DigestAlgorithm algorithm) {
  std::string reason;
  // ERR_get_error takes the oldest entry off the queue and returns 0 once it is empty, so the
  // reasons are joined oldest first: two failures read "libcrypto cannot compute ... here: first;
  // second".
  while (const unsigned long code = ERR_get_error()) {
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    if (!reason.empty()) reason += "; ";
    reason += text;
  }
  const std::string refused = "libcrypto cannot compute " + std::string(AlgorithmDisplayName(algorithm)) + " here";
  return reason.empty() ? refused : refused + ": " + reason;
}

}  // namespace

// Owns both pointers. Either can be null after a failed setup, which the deleter allows for, since
// libcrypto's free functions accept null.
struct StreamingDigest::EvpContext {
  EVP_MD* md = nullptr;
  EVP_MD_CTX* context = nullptr;
};

void StreamingDigest::EvpContextDeleter::operator()(EvpContext* evp) const {
  EVP_MD_CTX_free(evp->context);
  EVP_MD_free(evp->md);
  delete evp;
}

// A failed setup does not throw: its explanation is kept in `unavailable_`, and callers ask
// Available() before they rely on a digest.
StreamingDigest::StreamingDigest(DigestAlgorithm algorithm) : algorithm_(algorithm) {
  if (algorithm_ == DigestAlgorithm::Md5) {
    MD5Init(&md5_);
    return;
  }
  evp_.reset(new EvpContext);
  evp_->md = EVP_MD_fetch(nullptr, EvpName(algorithm_), nullptr);
  evp_->context = EVP_MD_CTX_new();
  // The order matters: the context is initialised only once both pointers are known not to be
  // null.
  if (evp_->md == nullptr || evp_->context == nullptr ||
      EVP_DigestInit_ex2(evp_->context, evp_->md, nullptr) != 1) {
    unavailable_ = LibcryptoFailure(algorithm_);
  }
}

StreamingDigest::~StreamingDigest() = default;

// Returns nothing, so a failure in mid-stream is recorded in `unavailable_` and reaches the caller
// when Finish returns false.
void StreamingDigest::Update(const unsigned char* input, std::size_t length) {
  if (!Available()) return;
  if (algorithm_ == DigestAlgorithm::Md5) {
    MD5Update(&md5_, input, length);
  } else if (EVP_DigestUpdate(evp_->context, input, length) != 1) {
    unavailable_ = LibcryptoFailure(algorithm_);
  }
}

// `digest` must have room for AlgorithmDigestSize bytes of this kind. On success the object is
// ready for the next input without a call to Restart.
bool StreamingDigest::Finish(unsigned char* digest) {
  if (!Available()) return false;
  if (algorithm_ == DigestAlgorithm::Md5) {
    MD5Final(digest, &md5_);
    MD5Init(&md5_);
    return true;
  }
  // The context is set up again at once, so that one object digests file
  // after file without fetching the algorithm each time.
  unsigned int written = 0;
  const bool finished = EVP_DigestFinal_ex(evp_->context, digest, &written) == 1 &&
                        written == AlgorithmDigestSize(algorithm_);
  // If only the renewed setup fails, the digest just written is still good: this call returns
  // true, and the object is marked unavailable for later input.
  if (!finished || EVP_DigestInit_ex2(evp_->context, evp_->md, nullptr) != 1) {
    unavailable_ = LibcryptoFailure(algorithm_);
  }
  return finished;
}

// Drops what was fed since the last digest, as after a read that broke off; otherwise those bytes
// would count towards the next file. It does not revive an object that is already unavailable.
void StreamingDigest::Restart() {
  if (!Available()) return;
  if (algorithm_ == DigestAlgorithm::Md5) {
    MD5Init(&md5_);
  } else if (EVP_DigestInit_ex2(evp_->context, evp_->md, nullptr) != 1) {
    unavailable_ = LibcryptoFailure(algorithm_);
  }
}

// An empty string means failure; FileDigestOf relies on this.
std::string StreamingDigest::FinishText() {
  std::array<unsigned char, kMaxDigestSize> digest{};
  if (!Finish(digest.data())) return std::string();
  return DigestText(digest.data(), AlgorithmDigestSize(algorithm_));
}

std::string DigestOfBytes(DigestAlgorithm algorithm, const unsigned char* input, std::size_t size) {
  StreamingDigest digest(algorithm);
  digest.Update(input, size);
  return digest.FinishText();
}

// For kinds other than MD5, `digestText` is written only on success, and `errorNumber` is then 0.
bool FileDigestOf(DigestAlgorithm algorithm, const std::string& path, std::string& digestText,
                  int& errorNumber) {
  if (algorithm == DigestAlgorithm::Md5) return FileDigest(path, digestText, errorNumber);
  StreamingDigest digest(algorithm);
  if (!digest.Available()) {
    errorNumber = kDigestAlgorithmUnavailable;
    return false;
  }
  off_t size = 0;
  const FileDescriptor file(OpenRegularFile(path, &size));
  if (file.get() < 0) {
    // errno still belongs to the failed open, as wrapping the descriptor makes no system call.
    errorNumber = errno;
    return false;
  }
  ::posix_fadvise(file.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
  const PageAlignedBuffer buffer = NewPageAlignedBuffer(kReadBufferSize);
  errorNumber = ReadWholeFile(file.get(), static_cast<std::uint64_t>(size), buffer.get(), kReadBufferSize,
                              [&digest](const unsigned char* bytes, std::size_t length) {
                                digest.Update(bytes, length);
                                // Reading goes on even if an update fails; the empty text below
                                // then reports it.
                                return true;
                              });
  if (errorNumber != 0) return false;
  std::string text = digest.FinishText();
  if (text.empty()) {
    errorNumber = kDigestAlgorithmUnavailable;
    return false;
  }
  digestText = std::move(text);
  return true;
}

}  // namespace provendex
