#!/usr/bin/env bash
# Sets up and builds, then runs every test; then the checking runs of
# scripts/proof.sh (sanitizers and fuzz targets), unless PROVENDEX_SKIP_PROOF=1.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)")
[ "${PROVENDEX_SKIP_PROOF:-0}" = 1 ] || scripts/proof.sh
