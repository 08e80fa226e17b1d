#!/usr/bin/env bash
# The memory of walking a folder of very many files: the walk's own share
# must stay the same however many files it finds (it keeps no path it has
# finished with), while a list of them grows with their number.
#
#   bench/walk_memory.sh [WORK-FOLDER] [FILES]
#
# WORK-FOLDER (default /tmp/pdx-bench-walk) receives, once, FILES (default
# 1,000,000) empty files, a thousand to a folder (mind the file system's
# free inodes: `df -i`). Each of two programs then walks a quarter of the
# folders and all of them, under /usr/bin/time -v:
#   - provendex-parallel-digest: the walk and the digest engine alone, each
#     line printed (to /dev/null) as its result comes, no list kept;
#   - provendex-cli record -o LIST: the same walk, and the list it records,
#     which holds a line for every file until it is written.
# The table gives each one's peak resident memory beside the list's size.
set -euo pipefail
source "$(dirname "$0")/common.sh"

repo=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-/tmp/pdx-bench-walk}
files=${2:-1000000}
build=${PROVENDEX_BUILD_DIR:-$repo/build}
cli=$build/cli/provendex-cli
engine=$build/bench/provendex-parallel-digest
tree=$work/tree

require_tools python3 /usr/bin/time
build_programs "$repo" "$build" "$cli" "$engine"

stamp=$work/.complete-$files
if [ ! -f "$stamp" ]; then
  echo "Making $files empty files in $tree ..." >&2
  rm -rf "$tree" "$work"/.complete-*
  mkdir -p "$tree"
  python3 - "$tree" "$files" <<'EOF'
import os, sys
root, count = sys.argv[1], int(sys.argv[2])
for i in range(count):
    if i % 1000 == 0:
        folder = os.path.join(root, "d%04d" % (i // 1000))
        os.makedirs(folder, exist_ok=True)
    os.close(os.open(os.path.join(folder, "f%07d" % i), os.O_CREAT | os.O_WRONLY, 0o644))
EOF
  touch "$stamp"
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mapfile -t folders < <(find "$tree" -mindepth 1 -maxdepth 1 -type d | sort)
quarter=("${folders[@]:0:$(((${#folders[@]} + 3) / 4))}")

# peak PROGRAM ARGS...: runs it with its output dropped; prints its peak
# resident memory in MB and its wall time.
peak() {
  /usr/bin/time -v "$@" >/dev/null 2>"$scratch/time" || true
  awk -F': ' '/Maximum resident set size/ { kb = $2 } /Elapsed \(wall clock\)/ { w = $2 }
              END { printf "%.1f %s\n", kb * 1024 / 1e6, w }' "$scratch/time"
}

printf 'Walks of empty files, a thousand to a folder; peak resident memory (MB)\n'
printf '%-10s %16s %16s %12s\n' "files" "walk + engine" "record" "list (MB)"
for set in quarter all; do
  if [ "$set" = quarter ]; then operands=("${quarter[@]}"); else operands=("$tree"); fi
  count=$(find "${operands[@]}" -type f | wc -l)
  read -r walk_mb walk_wall < <(peak "$engine" "${operands[@]}")
  rm -f "$scratch/list.md5"
  read -r record_mb record_wall < <(peak "$cli" record -q -o "$scratch/list.md5" "${operands[@]}")
  [ "$(wc -l <"$scratch/list.md5")" -eq "$count" ] || { echo "the list misses files" >&2; exit 1; }
  printf '%-10d %9.1f (%s) %9.1f (%s) %12.1f\n' "$count" "$walk_mb" "$walk_wall" "$record_mb" "$record_wall" \
    "$(awk -v b="$(stat -c %s "$scratch/list.md5")" 'BEGIN { print b / 1e6 }')"
done
echo "(wall times in parentheses)"
