// Prints the digest text of each file named, like `md5sum`: the whole-process
// figure that bench/md5_vs_openssl.sh sets beside other tools.
#include <cstdio>
#include <string>

#include "provendex/file_digest.h"

int main(int argc, char** argv) {
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    std::string text;
    if (provendex::FileDigest(argv[i], text)) {
      std::printf("%s  %s\n", text.c_str(), argv[i]);
    } else {
      std::fprintf(stderr, "provendex-filedigest: %s: cannot be opened\n", argv[i]);
      status = 1;
    }
  }
  return status;
}
