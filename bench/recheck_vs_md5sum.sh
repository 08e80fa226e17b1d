#!/usr/bin/env bash
# Times re-checking a list with provendex-cli against `md5sum -c`, in one run,
# and measures the memory a re-check of a large list takes.
#
#   bench/recheck_vs_md5sum.sh [WORK-FOLDER] [ROUNDS]
#
# WORK-FOLDER (default /tmp/pdx-bench-recheck) receives, once, 100,000 files
# of 1 to 64 bytes (fixed seed) in 100 folders, a Provendex list of them
# (made by provendex-cli) and the equivalent GNU list (made by md5sum).
# Each round runs `provendex-cli small.md5` (a re-check, as the invocation
# without a mode word does) and `md5sum -c --quiet small.gnu.md5` in the
# list's folder, taking turns; the table gives median wall and processor
# times and their ratio.
#
# Then a list of 1,000,000 lines is re-checked once under /usr/bin/time -v;
# its peak resident memory is set against the list's size. Its lines name the
# same files ten times over, each time through another link to the files'
# folder (files0 to files9), so that every line names a path of its own.
set -euo pipefail
source "$(dirname "$0")/common.sh"

repo=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-/tmp/pdx-bench-recheck}
rounds=${2:-7}
build=${PROVENDEX_BUILD_DIR:-$repo/build}
cli=$build/cli/provendex-cli

require_tools md5sum python3 /usr/bin/time
build_programs "$repo" "$build" "$cli"

# --- The files and the lists --------------------------------------------------------
stamp=$work/.complete-v1
if [ ! -f "$stamp" ]; then
  echo "Making 100,000 small files and their lists in $work ..." >&2
  rm -rf "$work"
  mkdir -p "$work"
  python3 - "$work/files" <<'EOF'
import os, random, sys
root = sys.argv[1]
r = random.Random(20261215)
for i in range(100000):
    folder = os.path.join(root, "d%03d" % (i // 1000))
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "f%06d.txt" % i), "wb") as out:
        out.write(r.randbytes(r.randint(1, 64)))
EOF
  (
    cd "$work"
    # The Provendex list: what digesting the folder prints, with the paths
    # relative to the list's folder, as saving it would write them.
    "$cli" -q "$work/files" | sed "s|$work/||" >small.md5
    find files -type f | sort | xargs -d '\n' md5sum >small.gnu.md5
    # 1,000,000 lines, each with a path of its own.
    for n in 0 1 2 3 4 5 6 7 8 9; do
      ln -s files "files$n"
      sed "s|^\(.\{55\}\)files/|\1files$n/|" small.md5
    done >large.md5
  )
  touch "$stamp"
fi
[ "$(wc -l <"$work/small.md5")" -eq 100000 ] || { echo "the Provendex list is not whole" >&2; exit 1; }

# Into the page cache, so both tools read from memory.
find "$work/files" -type f -exec cat {} + >/dev/null

# --- Timing -------------------------------------------------------------------------
timing=$(mktemp)
trap 'rm -f "$timing"' EXIT

cd "$work"
# Both must find every file unchanged before their times mean anything.
"$cli" -q small.md5 >/dev/null || { echo "provendex-cli found changes or errors" >&2; exit 1; }
md5sum -c --quiet small.gnu.md5 || { echo "md5sum -c found changes or errors" >&2; exit 1; }

pdx_wall="" pdx_cpu="" gnu_wall="" gnu_cpu=""
for ((round = 1; round <= rounds; round++)); do
  read -r w c < <(time_run /dev/null "$cli" -q small.md5 || true); pdx_wall+="$w "; pdx_cpu+="$c "
  read -r w c < <(time_run /dev/null md5sum -c --quiet small.gnu.md5 || true); gnu_wall+="$w "; gnu_cpu+="$c "
done
pw=$(median <<<"$pdx_wall") pc=$(median <<<"$pdx_cpu")
gw=$(median <<<"$gnu_wall") gc=$(median <<<"$gnu_cpu")
printf 'Re-check of 100,000 files of 1-64 bytes, cached; %d rounds, medians; cores: %d\n' "$rounds" "$(nproc)"
printf '%-30s %9s %9s\n' "tool" "wall s" "cpu s"
printf '%-30s %9.3f %9.3f\n' "provendex-cli small.md5" "$pw" "$pc"
printf '%-30s %9.3f %9.3f\n' "md5sum -c small.gnu.md5" "$gw" "$gc"
printf 'provendex-cli / md5sum -c: %.2fx wall, %.2fx cpu\n' \
  "$(awk -v a="$pw" -v b="$gw" 'BEGIN { print a / b }')" "$(awk -v a="$pc" -v b="$gc" 'BEGIN { print a / b }')"

# --- Memory -------------------------------------------------------------------------
list_bytes=$(stat -c %s large.md5)
/usr/bin/time -v "$cli" -q large.md5 >/dev/null 2>"$timing" || true
peak_kb=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$timing")
wall=$(awk -F': ' '/Elapsed \(wall clock\)/ { print $2 }' "$timing")
printf 'Re-check of a 1,000,000-line list (%.1f MB): peak memory %.1f MB = %.2fx the list, wall %s\n' \
  "$(awk -v b="$list_bytes" 'BEGIN { print b / 1e6 }')" "$(awk -v k="$peak_kb" 'BEGIN { print k * 1024 / 1e6 }')" \
  "$(awk -v k="$peak_kb" -v b="$list_bytes" 'BEGIN { print k * 1024 / b }')" "$wall"
