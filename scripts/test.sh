#!/usr/bin/env bash
# Sets up and builds, then runs every test; then the digest tests once more in
# a build without the x86 vector kernels (scripts/test-portable.sh), and the
# checking runs of scripts/proof.sh (sanitizers and fuzz targets), unless
# PROVENDEX_SKIP_PROOF=1.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)")
[ "${PROVENDEX_SKIP_PROOF:-0}" = 1 ] || { scripts/test-portable.sh && scripts/proof.sh; }
