#!/usr/bin/env bash
# How close provendex-cli comes to the least work its runs must do: times
# provendex-open-read-floor (every file opened, sized, read and closed, on 1
# and 2 threads, nothing else) beside provendex-cli and the tool each speed
# goal is set against, in one run, the tools taking turns:
#
#   - the re-check of 100,000 files of 1 to 64 bytes, against `md5sum -c`;
#   - the digest of 100,000 files of 0 to 4 KiB, against `rhash -r --md5`;
#   - the digest of 10,000 files of 1 KB to 200 KB (716 MB), against
#     `hashdeep -r -c md5 -j 2`.
#
#   bench/open_read_floor.sh [RECHECK-FOLDER] [TREE-FOLDER] [ROUNDS]
#
# The folders are those that bench/recheck_vs_md5sum.sh (default
# /tmp/pdx-bench-recheck) and bench/compare_tools.sh (default
# /tmp/pdx-bench-tree) make; run those first. ROUNDS defaults to 9. Prints
# the median wall and processor (user + system) times, and each as a ratio
# of the peer's wall time.
set -euo pipefail
source "$(dirname "$0")/common.sh"

repo=$(cd "$(dirname "$0")/.." && pwd)
recheck=${1:-/tmp/pdx-bench-recheck}
tree=${2:-/tmp/pdx-bench-tree}
rounds=${3:-9}
build=${PROVENDEX_BUILD_DIR:-$repo/build}
cli=$build/cli/provendex-cli
floor=$build/bench/provendex-open-read-floor

require_tools md5sum rhash hashdeep
[ -f "$recheck/small.gnu.md5" ] || { echo "no $recheck/small.gnu.md5: run bench/recheck_vs_md5sum.sh first" >&2; exit 2; }
[ -d "$tree/small" ] && [ -d "$tree/tree" ] || { echo "no $tree/small: run bench/compare_tools.sh first" >&2; exit 2; }
build_programs "$repo" "$build" "$cli" "$floor"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The same paths the lists name, in the lists' order; the tree's in the order
# find gives.
cut -c35- "$recheck/small.gnu.md5" >"$work/recheck.paths"
(cd "$tree" && find small -type f) >"$work/small.paths"
(cd "$tree" && find tree -type f) >"$work/tree.paths"

# Into the page cache, so every tool reads from memory.
(cd "$recheck" && xargs -d '\n' cat <"$work/recheck.paths" >/dev/null)
(cd "$tree" && cat "$work/small.paths" "$work/tree.paths" | xargs -d '\n' cat >/dev/null)

# Every floor run must read every file before its time means anything.
(cd "$recheck" && "$floor" "$work/recheck.paths" 2 >/dev/null)
(cd "$tree" && "$floor" "$work/small.paths" 2 >/dev/null)
(cd "$tree" && "$floor" "$work/tree.paths" 2 >/dev/null)

names=("open-read floor, 1 thread" "open-read floor, 2 threads" "provendex-cli" "peer")
recheck_cmd() {
  case $1 in
    0) "$floor" "$work/recheck.paths" 1 ;;
    1) "$floor" "$work/recheck.paths" 2 ;;
    2) "$cli" -q small.md5 ;;
    3) md5sum -c small.gnu.md5 ;;
  esac
}
small_cmd() {
  case $1 in
    0) "$floor" "$work/small.paths" 1 ;;
    1) "$floor" "$work/small.paths" 2 ;;
    2) "$cli" small ;;
    3) rhash -r --md5 small ;;
  esac
}

tree_cmd() {
  case $1 in
    0) "$floor" "$work/tree.paths" 1 ;;
    1) "$floor" "$work/tree.paths" 2 ;;
    2) "$cli" tree ;;
    3) hashdeep -r -c md5 -j 2 tree ;;
  esac
}

declare -A wall cpu
for ((round = 1; round <= rounds; round++)); do
  for t in "${!names[@]}"; do
    read -r w c < <(cd "$recheck" && time_run /dev/null recheck_cmd "$t")
    wall[recheck,$t]+="$w "; cpu[recheck,$t]+="$c "
    read -r w c < <(cd "$tree" && time_run /dev/null small_cmd "$t")
    wall[small,$t]+="$w "; cpu[small,$t]+="$c "
    read -r w c < <(cd "$tree" && time_run /dev/null tree_cmd "$t")
    wall[tree,$t]+="$w "; cpu[tree,$t]+="$c "
  done
done

med() { median <<<"$1"; }
table() {
  local what=$1 peer_name=$2 peer
  peer=$(med "${wall[$what,3]}")
  printf '%-28s %8s %8s %9s\n' "tool" "wall s" "cpu s" "/$peer_name"
  for t in "${!names[@]}"; do
    local name=${names[$t]} w c
    [ "$t" -eq 3 ] && name=$peer_name
    w=$(med "${wall[$what,$t]}") c=$(med "${cpu[$what,$t]}")
    printf '%-28s %8.3f %8.3f %8.2fx\n' "$name" "$w" "$c" "$(awk -v a="$w" -v b="$peer" 'BEGIN { print a / b }')"
  done
}
printf 'Re-check of 100,000 files of 1-64 bytes, cached; %d rounds, medians; cores: %d\n' "$rounds" "$(nproc)"
table recheck "md5sum -c"
printf '\nDigest of 100,000 files of 0-4 KiB, cached\n'
table small "rhash -r --md5"
printf '\nDigest of 10,000 files of 1 KB to 200 KB (716 MB), cached\n'
table tree "hashdeep -j 2"
