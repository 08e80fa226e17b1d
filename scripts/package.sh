#!/usr/bin/env bash
# Sets up and builds (Release), then makes the Debian package
# build/provendex_<version>_amd64.deb and prints its path.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" >&2
(cd build && cpack -G DEB >&2)
version=$(grep -o 'set(CPACK_PACKAGE_VERSION "[^"]*"' build/CPackConfig.cmake | cut -d'"' -f2)
package="$PWD/build/provendex_${version}_$(dpkg --print-architecture).deb"
[ -f "$package" ] || { echo "package.sh: $package was not made" >&2; exit 1; }
echo "$package"
