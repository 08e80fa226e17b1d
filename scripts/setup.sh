#!/usr/bin/env bash
# Installs what the build needs (Debian packages) when something is missing,
# then configures and builds into build/. Costs nothing when all is in place.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(g++ cmake make libgtest-dev libgmock-dev libbenchmark-dev
          qt6-base-dev qt6-base-dev-tools libgl-dev
          xvfb xauth openbox xdotool x11-utils imagemagick openssl coreutils rhash hashdeep
          locales dpkg-dev file desktop-file-utils appstream man-db groff-base bash-completion
          clang-14 libclang-rt-14-dev
          strace libssl-dev libicu-dev
          libsystemd-dev pkg-config systemd dbus-daemon dbus-bin)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}" >&2
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# A second locale, so that the tests of locale-dependent text (the timestamp
# order and separators, letter case beyond ASCII) run rather than skip.
if ! locale -a 2>/dev/null | grep -qix 'de_DE.utf8'; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi

[ -f build/CMakeCache.txt ] || cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" >&2
