#!/usr/bin/env bash
# Builds the core with the x86 vector MD5 kernels left out of the build
# (PROVENDEX_PORTABLE_ONLY) into build-portable/, then runs the digest and
# parallel-engine tests there: the portable path as the only path, not merely
# the one chosen at run time.
set -euo pipefail
cd "$(dirname "$0")/.."

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

cmake -S . -B build-portable -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" \
  -DPROVENDEX_PORTABLE_ONLY=ON -DPROVENDEX_BUILD_GUI=OFF -DPROVENDEX_BUILD_BENCH=OFF >/dev/null
cmake --build build-portable -j"${JOBS:-$(nproc)}" --target provendex_core_tests

# The MD5 and file digest suites, every lane kernel (the portable one alone
# here), the engine, and the document and command line that use it. The file
# of over 4 GiB is left to the main build: it takes a minute and goes through
# nothing this configuration changes.
build-portable/tests/provendex_core_tests \
  --gtest_filter='Md5Test.*:FileDigestTest.*:*LaneKernel*:ParallelDigest*:ProviderDocument*:LookAhead*:Cli*:-FileDigestTest.FileOverFourGibibytesAgreesWithMd5sum'
