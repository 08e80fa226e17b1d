#!/usr/bin/env bash
# Sets up and builds, then records the digests of the files, folders and
# lists named on the command line (see `provendex-cli --help`).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/setup.sh"
exec "$here/build/cli/provendex-cli" "$@"
