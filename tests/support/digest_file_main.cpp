// Prints the digest of each file named, of the kind named first, like the
// coreutils checksum tools: "<hex>  <path>". Run by the tests as a separate
// process, so that a read fault can be preloaded into it, or libcrypto given
// a configuration of its own, without touching the test program itself.
//   digest_file_tool [--engine] KIND PATH...
// With --engine the files go through the parallel engine, else one by one
// through FileDigestOf. Exit 0 when every file was digested, 1 when one was
// not or the kind is refused (the reasons on standard error), 2 for a kind
// that is not known.
#include <cstdio>
#include <optional>
#include <string>

#include "provendex/digest_algorithm.h"
#include "provendex/file_digest.h"
#include "provendex/parallel_digest.h"
#include "provendex/streaming_digest.h"

int main(int argc, char** argv) {
  const bool engine = argc > 1 && std::string(argv[1]) == "--engine";
  if (engine) {
    --argc;
    ++argv;
  }
  const auto algorithm = argc > 1 ? provendex::ParseDigestAlgorithm(argv[1]) : std::nullopt;
  if (!algorithm) {
    std::fprintf(stderr, "digest_file_tool: known kinds: %s\n", provendex::KnownDigestAlgorithmNames().c_str());
    return 2;
  }
  // A refused kind is named with libcrypto's reason; the files are still
  // tried, to show what each path gives then.
  int status = 0;
  std::string reason;
  if (!provendex::DigestAlgorithmAvailable(*algorithm, reason)) {
    std::fprintf(stderr, "digest_file_tool: %s\n", reason.c_str());
    status = 1;
  }
  std::optional<provendex::ParallelDigest> parallel;
  if (engine) {
    parallel.emplace(*algorithm);
    for (int i = 2; i < argc; ++i) parallel->Push(argv[i]);
  }
  for (int i = 2; i < argc; ++i) {
    std::string text;
    int errorNumber = 0;
    bool digested = false;
    if (engine) {
      const provendex::FileDigestResult result = parallel->TakeFront();
      digested = result.opened;
      text = result.Text();
      errorNumber = result.errorNumber;
    } else {
      digested = provendex::FileDigestOf(*algorithm, argv[i], text, errorNumber);
    }
    if (digested) {
      std::printf("%s  %s\n", text.c_str(), argv[i]);
    } else {
      std::fprintf(stderr, "digest_file_tool: %s: %s\n", argv[i], provendex::DigestErrorText(errorNumber).c_str());
      status = 1;
    }
  }
  return status;
}
