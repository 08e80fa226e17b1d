#!/usr/bin/env bash
# Peak memory of re-checking lists of 1,000,000 lines, set against the size
# of each list file.
#
#   bench/recheck_memory.sh [WORK-FOLDER]
#
# WORK-FOLDER (default /tmp/pdx-bench-memory) receives, once, two lists of
# 1,000,000 lines whose files do not exist (names filesN/dNNN/fNNNNNN.txt
# below the list's folder, as recheck_vs_md5sum.sh names its present files):
# missing.md5 in the program's own layout and missing.gnu.md5 in md5sum's.
# When recheck_vs_md5sum.sh has made its 1,000,000-line list of present files
# (/tmp/pdx-bench-recheck/large.md5, or $PRESENT_LIST), that one is measured
# too. Each list is re-checked by `provendex-cli -q LIST` (prints the list)
# and by `provendex-cli check -q LIST` (prints the problems), and the GNU one
# by `md5sum -c` too, under /usr/bin/time -v; the table gives the peak resident memory, its ratio to
# the list's size and the wall time.
set -euo pipefail
source "$(dirname "$0")/common.sh"

repo=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-/tmp/pdx-bench-memory}
build=${PROVENDEX_BUILD_DIR:-$repo/build}
cli=$build/cli/provendex-cli
present=${PRESENT_LIST:-/tmp/pdx-bench-recheck/large.md5}

require_tools python3 /usr/bin/time
build_programs "$repo" "$build" "$cli"

stamp=$work/.complete-v1
if [ ! -f "$stamp" ]; then
  echo "Making two lists of 1,000,000 missing files in $work ..." >&2
  rm -rf "$work"
  mkdir -p "$work"
  # The columns of the program's own layout before the path, as a line the
  # tool writes has them.
  echo x >"$work/one"
  head=$("$cli" -q "$work/one" | head -n 1 | sed "s|$work/one\$||")
  rm "$work/one"
  python3 - "$work" "$head" <<'EOF'
import hashlib, os, sys
work, head = sys.argv[1], sys.argv[2]
with open(os.path.join(work, "missing.md5"), "w") as own, open(os.path.join(work, "missing.gnu.md5"), "w") as gnu:
    for n in range(10):
        for i in range(100000):
            name = "files%d/d%03d/f%06d.txt" % (n, i // 1000, i)
            digest = hashlib.md5(name.encode()).hexdigest()
            own.write(digest + head[32:] + name + "\n")
            gnu.write(digest + "  " + name + "\n")
EOF
  touch "$stamp"
fi

lists=("$work/missing.md5" "$work/missing.gnu.md5")
[ -f "$present" ] && lists+=("$present")

timing=$(mktemp)
trap 'rm -f "$timing"' EXIT
printf 'Peak memory of re-checks of 1,000,000-line lists; load average %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-28s %-14s %9s %10s %7s %9s\n' "list" "run" "list MB" "peak MB" "ratio" "wall"
for list in "${lists[@]}"; do
  list_bytes=$(stat -c %s "$list")
  runs=(mode check)
  # The peer: md5sum -c reads a list as it goes, whatever its length.
  case $list in *.gnu.md5) runs+=(md5sum) ;; esac
  for run in "${runs[@]}"; do
    case $run in
      mode) command=("$cli" -q "$list") label="provendex-cli -q" ;;
      check) command=("$cli" check -q "$list") label="check -q" ;;
      md5sum) command=(md5sum -c --quiet "$list") label="md5sum -c" ;;
    esac
    (cd "$(dirname "$list")" && /usr/bin/time -v "${command[@]}" >/dev/null 2>"$timing") || true
    peak_kb=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$timing")
    wall=$(awk -F': ' '/Elapsed \(wall clock\)/ { print $2 }' "$timing")
    awk -v name="$(basename "$list")" -v run="$label" -v b="$list_bytes" -v k="$peak_kb" -v w="$wall" \
      'BEGIN { printf "%-28s %-14s %9.1f %10.1f %6.2fx %9s\n", name, run, b / 1e6, k * 1024 / 1e6, k * 1024 / b, w }'
  done
done
