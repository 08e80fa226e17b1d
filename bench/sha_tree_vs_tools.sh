#!/usr/bin/env bash
# SHA-256 and SHA-512 of the 10,000-file tree (about 715 MB, made by
# bench/compare_tools.sh) recorded and re-checked by provendex-cli, against
# `rhash --sha256 -r` / `rhash --sha512 -r` (libcrypto's SHA on one core) and
# `hashdeep -c sha256 -j2 -r`, in one run, page cache warm.
#
#   bench/sha_tree_vs_tools.sh [WORK-FOLDER] [ROUNDS]
#
# WORK-FOLDER (default /tmp/pdx-bench-tree) must hold the tree that
# bench/compare_tools.sh makes there; run that once first. Every tool runs
# ROUNDS times (default 5), taking turns within each round; the table gives
# the median wall time and processor time of each, and the ratios
# provendex / tool (below 1: provendex is faster). provendex's lists must
# pass sha256sum -c / sha512sum -c, and its SHA-256 digests agree with
# rhash's.
set -euo pipefail
source "$(dirname "$0")/common.sh"

repo=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-/tmp/pdx-bench-tree}
rounds=${2:-5}
build=${PROVENDEX_BUILD_DIR:-$repo/build}
cli=$build/cli/provendex-cli
tree=$work/tree
[ -d "$tree" ] || { echo "no tree in $work: run bench/compare_tools.sh $work first" >&2; exit 2; }
require_tools rhash hashdeep sha256sum sha512sum
build_programs "$repo" "$build" "$cli"

lists=$(mktemp -d)
trap 'rm -rf "$lists"' EXIT
out=$lists/out
cat_tree() { find "$tree" -type f -exec cat {} + >/dev/null; }
cat_tree && cat_tree

record() { "$cli" record -q --digest="$1" -o "$lists/tree.$1" "$tree"; }
check() { "$cli" check -q "$lists/tree.$1"; }
rhash_tree() { rhash --"$1" -r "$tree"; }
hashdeep_tree() { hashdeep -c sha256 -j2 -r "$tree"; }

declare -A wall cpu
add() { wall[$1]+="$2 " cpu[$1]+="$3 "; }
for ((round = 1; round <= rounds; round++)); do
  for kind in sha256 sha512; do
    rm -f "$lists/tree.$kind"
    read -r w c < <(time_run "$out" record "$kind"); add "record $kind" "$w" "$c"
    read -r w c < <(time_run "$out" check "$kind"); add "check $kind" "$w" "$c"
    read -r w c < <(time_run "$out" rhash_tree "$kind"); add "rhash --$kind -r" "$w" "$c"
  done
  cp "$out" "$lists/rhash.sha512"
  read -r w c < <(time_run "$out" hashdeep_tree); add "hashdeep -c sha256 -j2 -r" "$w" "$c"
done

# The lists are right: their own tools pass them.
(cd "$lists" && sha256sum -c --quiet --strict tree.sha256 && sha512sum -c --quiet --strict tree.sha512) ||
  { echo "A LIST FAILS ITS TOOL'S CHECK" >&2; exit 1; }
(rhash --sha256 -r "$tree" | sed 's/  .*//' | sort) >"$lists/a"
sed 's/  .*//' "$lists/tree.sha256" | sort >"$lists/b"
cmp -s "$lists/a" "$lists/b" || { echo "SHA-256 DIGESTS DIFFER FROM RHASH'S" >&2; exit 1; }

med() { median <<<"${wall[$1]}"; }
medc() { median <<<"${cpu[$1]}"; }
files=$(find "$tree" -type f | wc -l)
bytes=$(find "$tree" -type f -printf '%s\n' | awk '{ s += $1 } END { print s }')
printf 'Tree: %d files, %.1f MB; %d rounds, medians; cores: %d\n' "$files" "$((bytes))e-6" "$rounds" "$(nproc)"
printf '%-28s %8s %8s\n' "" "wall s" "cpu s"
for name in "record sha256" "check sha256" "rhash --sha256 -r" "hashdeep -c sha256 -j2 -r" \
            "record sha512" "check sha512" "rhash --sha512 -r"; do
  printf '%-28s %8.3f %8.3f\n' "$name" "$(med "$name")" "$(medc "$name")"
done
ratio() { awk -v a="$(med "$1")" -v b="$(med "$2")" 'BEGIN { printf "%.3f", a / b }'; }
echo "record sha256 / rhash --sha256 -r:         $(ratio "record sha256" "rhash --sha256 -r")"
echo "check sha256 / rhash --sha256 -r:          $(ratio "check sha256" "rhash --sha256 -r")"
echo "record sha256 / hashdeep -c sha256 -j2 -r: $(ratio "record sha256" "hashdeep -c sha256 -j2 -r")"
echo "record sha512 / rhash --sha512 -r:         $(ratio "record sha512" "rhash --sha512 -r")"
echo "check sha512 / rhash --sha512 -r:          $(ratio "check sha512" "rhash --sha512 -r")"
