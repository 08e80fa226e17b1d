#!/usr/bin/env bash
# A mixed collection recorded and re-checked by provendex-cli, against the
# usual tools, in one run: warm (every file in the page cache) and cold
# (every file of the collection put out of the page cache before each run).
#
#   bench/mixed_collection_vs_tools.sh [WORK-FOLDER] [ROUNDS] [COLD-ROUNDS]
#
# WORK-FOLDER (default /tmp/pdx-bench-mixed) receives, once, a reproducible
# collection (fixed seed): files of 1 KiB to 128 MiB whose sizes are spread
# evenly on a log scale (as many files of 1-2 KiB as of 64-128 MiB), drawn
# until they hold at least 1.5 GiB (never over 2 GiB), each put in one of 320
# folders two levels deep (most hold a file or none: the bytes are in the
# few large files, the folders in the walk). python3 writes it.
#
# Warm, ROUNDS times (default 5), the tools taking turns:
#   provendex-cli record -q -o LIST   against  find | xargs -0 md5sum
#   provendex-cli check -q LIST       against  md5sum -c --quiet
#   both                              against  hashdeep -c md5 -j2 -r
#   cat of every file (find | xargs -0 cat), the least a reader must do
# Cold, COLD-ROUNDS times (default 3): cat, record and check, each after the
# collection's pages are dropped from the page cache. Only this collection's
# pages are dropped (posix_fadvise DONTNEED on each file after a sync), not
# the whole machine's cache, which other work on a shared machine needs;
# fincore confirms that none is left. With PROVENDEX_DROP_ALL_CACHES=1 the
# whole cache is dropped instead (echo 3 > /proc/sys/vm/drop_caches).
#
# With PROVENDEX_BASELINE_CLI set to another build's provendex-cli (the one
# before a change), that one's record and check are timed in the same rounds,
# warm and cold, for figures before and after.
#
# The table gives the median wall and processor (user + system) time of
# each, and the ratios the goals are set in. Cold, each round also gives its
# own ratio to that round's cat: on a shared machine the disk's speed drifts
# by as much as twice from one minute to the next, which a ratio of medians
# taken minutes apart mixes in; the ratios within rounds, the median and the
# range of them, are printed too. The load average before and
# after is printed: on a machine shared with other work, the processor time
# is the steadier figure. The digests of record, md5sum and hashdeep must
# agree, and check must pass.
set -euo pipefail
source "$(dirname "$0")/common.sh"

repo=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-/tmp/pdx-bench-mixed}
rounds=${2:-5}
cold_rounds=${3:-3}
build=${PROVENDEX_BUILD_DIR:-$repo/build}
cli=$build/cli/provendex-cli
tree=$work/collection

require_tools md5sum hashdeep python3 fincore
build_programs "$repo" "$build" "$cli"

# --- The collection ---------------------------------------------------------------
stamp=$work/.complete-v1
if [ ! -f "$stamp" ]; then
  echo "Making the mixed collection in $tree ..." >&2
  rm -rf "$tree"
  mkdir -p "$work"
  python3 - "$tree" <<'EOF'
import os, random, sys
tree = sys.argv[1]
r = random.Random(20261217)
folders = [os.path.join(tree, "p%02d" % a, "q%02d" % b) for a in range(20) for b in range(16)]
for folder in folders:
    os.makedirs(folder)
least, most = 3 << 29, 2 << 30
total, count = 0, 0
while total < least:
    size = int(2 ** r.uniform(10, 27))
    if total + size > most:
        continue
    path = os.path.join(r.choice(folders), "f%04d.bin" % count)
    with open(path, "wb") as out:
        left = size
        while left > 0:
            piece = min(left, 1 << 22)
            out.write(r.randbytes(piece))
            left -= piece
    total += size
    count += 1
EOF
  touch "$stamp"
fi
files=$(find "$tree" -type f | wc -l)
folders=$(find "$tree" -mindepth 1 -type d | wc -l)
bytes=$(find "$tree" -type f -printf '%s\n' | awk '{ s += $1 } END { print s }')

lists=$(mktemp -d)
trap 'rm -rf "$lists"' EXIT
out=$lists/out
list=$lists/mixed.md5
gnu_list=$lists/mixed.gnu.md5

every_file() { find "$tree" -type f -print0; }
warm() { every_file | xargs -0 cat >/dev/null; }
# Puts the collection's pages out of the page cache, and makes sure they are.
drop() {
  sync
  if [ "${PROVENDEX_DROP_ALL_CACHES:-0}" = 1 ]; then
    echo 3 >/proc/sys/vm/drop_caches
  else
    every_file | python3 -c '
import os, sys
for path in sys.stdin.buffer.read().split(b"\0"):
    if path:
        fd = os.open(path, os.O_RDONLY)
        os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
        os.close(fd)'
  fi
  local resident
  resident=$(every_file | xargs -0 fincore -b -n -o RES | awk '{ s += $1 } END { print s + 0 }')
  [ "$resident" -lt $((bytes / 100)) ] ||
    { echo "the collection is still in the page cache ($resident bytes): no cold run can be timed" >&2; exit 2; }
}

baseline=${PROVENDEX_BASELINE_CLI:-}
record() { rm -f "$list"; "$cli" record -q -o "$list" "$tree"; }
check() { "$cli" check -q "$list"; }
baseline_record() { rm -f "$list"; "$baseline" record -q -o "$list" "$tree"; }
baseline_check() { "$baseline" check -q "$list"; }
md5sum_tree() { every_file | xargs -0 md5sum; }
md5sum_check() { md5sum -c --quiet "$gnu_list"; }
hashdeep_tree() { hashdeep -c md5 -j2 -r "$tree"; }
cat_tree() { every_file | xargs -0 cat >/dev/null; }

# --- Agreement ----------------------------------------------------------------------
warm && warm
record
md5sum_tree >"$gnu_list"
hashdeep_tree >"$out"
check >/dev/null || { echo "provendex-cli check does not pass its own list" >&2; exit 1; }
md5sum_check || { echo "md5sum -c does not pass its own list" >&2; exit 1; }
# Every digest, sorted, whatever the line layout.
cut -c1-32 "$list" | grep -E '^[0-9a-f]{32}$' | sort >"$lists/a"
cut -c1-32 "$gnu_list" | sort >"$lists/b"
grep -v -e '^%%%%' -e '^##' "$out" | cut -d, -f2 | sort >"$lists/c"
[ "$(wc -l <"$lists/b")" -eq "$files" ] || { echo "md5sum missed files" >&2; exit 1; }
cmp -s "$lists/a" "$lists/b" || { echo "PROVENDEX'S DIGESTS DIFFER FROM MD5SUM'S" >&2; exit 1; }
cmp -s "$lists/c" "$lists/b" || { echo "HASHDEEP'S DIGESTS DIFFER FROM MD5SUM'S" >&2; exit 1; }

# --- Timing -------------------------------------------------------------------------
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
declare -A wall cpu
add() { wall[$1]+="$2 " cpu[$1]+="$3 "; }
warm_names=("provendex-cli record" "provendex-cli check" "md5sum (find | xargs)" "md5sum -c"
            "hashdeep -c md5 -j2 -r" "cat (find | xargs)")
warm_cmds=(record check md5sum_tree md5sum_check hashdeep_tree cat_tree)
cold_names=("cat (find | xargs)" "provendex-cli record" "provendex-cli check")
cold_cmds=(cat_tree record check)
if [ -n "$baseline" ]; then
  warm_names+=("baseline record" "baseline check") cold_names+=("baseline record" "baseline check")
  warm_cmds+=(baseline_record baseline_check) cold_cmds+=(baseline_record baseline_check)
fi
warm
for ((round = 1; round <= rounds; round++)); do
  for t in "${!warm_cmds[@]}"; do
    read -r w c < <(time_run "$out" "${warm_cmds[$t]}")
    add "warm ${warm_names[$t]}" "$w" "$c"
  done
done
for ((round = 1; round <= cold_rounds; round++)); do
  for t in "${!cold_cmds[@]}"; do
    drop
    read -r w c < <(time_run "$out" "${cold_cmds[$t]}")
    add "cold ${cold_names[$t]}" "$w" "$c"
  done
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)
# The last list recorded must still pass.
record
check >/dev/null || { echo "the list of a cold record does not pass" >&2; exit 1; }

med() { median <<<"${wall[$1]}"; }
medc() { median <<<"${cpu[$1]}"; }
ratio() { awk -v a="$(med "$1")" -v b="$(med "$2")" 'BEGIN { printf "%.3f", a / b }'; }
# The median, least and most of the ratios of the wall times of A and B
# timed in the same round.
round_ratios() {
  paste <(tr ' ' '\n' <<<"${wall[$1]}" | grep .) <(tr ' ' '\n' <<<"${wall[$2]}" | grep .) |
    awk '{ printf "%.3f\n", $1 / $2 }' | sort -g |
    awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
                              printf "%.3f (%.3f to %.3f)", m, v[1], v[NR] }'
}
printf 'Mixed collection: %d files of 1 KiB to 128 MiB (log-uniform), %d folders, %.1f MB; cores: %d\n' \
  "$files" "$folders" "$(awk -v b="$bytes" 'BEGIN { print b / 1e6 }')" "$(nproc)"
printf 'Warm: %d rounds; cold: %d rounds; medians. Load average before: %s; after: %s\n' \
  "$rounds" "$cold_rounds" "$load_before" "$load_after"
printf '%-32s %8s %8s %9s\n' "" "wall s" "cpu s" "MB/s"
# With no cold rounds, the table and the ratios leave the cold runs out.
timed_names=("${warm_names[@]/#/warm }")
((cold_rounds > 0)) && timed_names+=("${cold_names[@]/#/cold }")
for name in "${timed_names[@]}"; do
  printf '%-32s %8.3f %8.3f %9.0f\n' "$name" "$(med "$name")" "$(medc "$name")" \
    "$(awk -v b="$bytes" -v w="$(med "$name")" 'BEGIN { print b / w / 1e6 }')"
done
echo "record / md5sum (find | xargs):    $(ratio "warm provendex-cli record" "warm md5sum (find | xargs)")  (goal 0.15)"
echo "check / md5sum -c:                 $(ratio "warm provendex-cli check" "warm md5sum -c")  (goal 0.15)"
echo "record / hashdeep -c md5 -j2 -r:   $(ratio "warm provendex-cli record" "warm hashdeep -c md5 -j2 -r")  (goal 0.25)"
echo "check / hashdeep -c md5 -j2 -r:    $(ratio "warm provendex-cli check" "warm hashdeep -c md5 -j2 -r")  (goal 0.25)"
if ((cold_rounds > 0)); then
  echo "cold record / cold cat:            $(ratio "cold provendex-cli record" "cold cat (find | xargs)")  (goal 1.15)"
  echo "cold check / cold cat:             $(ratio "cold provendex-cli check" "cold cat (find | xargs)")  (goal 1.15)"
  echo "the same within each round:        record $(round_ratios "cold provendex-cli record" "cold cat (find | xargs)"), check $(round_ratios "cold provendex-cli check" "cold cat (find | xargs)")"
fi
if [ -n "$baseline" ]; then
  echo "record / baseline record:          $(ratio "warm provendex-cli record" "warm baseline record") warm"
  echo "check / baseline check:            $(ratio "warm provendex-cli check" "warm baseline check") warm"
  if ((cold_rounds > 0)); then
    echo "record / baseline record, cold:    $(ratio "cold provendex-cli record" "cold baseline record")"
    echo "check / baseline check, cold:      $(ratio "cold provendex-cli check" "cold baseline check")"
    echo "cold, within each round:           record / baseline $(round_ratios "cold provendex-cli record" "cold baseline record"), check / baseline $(round_ratios "cold provendex-cli check" "cold baseline check")"
  fi
fi
