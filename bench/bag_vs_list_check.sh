#!/usr/bin/env bash
# Times checking a bag with SHA-512 and SHA-256 manifests (every kind in one
# pass over the files) against checking the files with one kind only.
#
#   bench/bag_vs_list_check.sh [WORK-FOLDER] [ROUNDS]
#
# WORK-FOLDER (default /tmp/pdx-bench-bag) receives, once, the reproducible
# tree of 10,000 files of 1 KB to 200 KB (about 715 MB, the seed of
# compare_tools.sh), made into a bag with provendex-cli bag (sha512 and
# sha256 manifests), a second bag of the same files (hard links) with a
# SHA-512 manifest alone, and a SHA-512 list of the files in sha512sum's
# layout. Everything is read into the page cache; then, ROUNDS times (default
# 5), taking turns:
#   check BAG (sha512+sha256)     the bag, both kinds in one pass
#   check BAG (sha512 only)       the same files, one kind
#   check LIST (sha512)           the SHA-512 list, where this build checks
#                                 such lists (otherwise left out, and said)
#   engine sha512 + engine sha256 the parallel engine once per kind over the
#                                 same files: two passes, for the choice of
#                                 one pass
#   sha512sum -c                  coreutils, one core
# The table gives median wall and processor times and each wall time as a
# ratio of the one-kind check's. Memory: the peak resident size of a check of
# a bag whose manifests name 1,000,000 files (none present), against the
# manifests' size.
set -euo pipefail
source "$(dirname "$0")/common.sh"

repo=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-/tmp/pdx-bench-bag}
rounds=${2:-5}
build=${PROVENDEX_BUILD_DIR:-$repo/build}
cli=$build/cli/provendex-cli
engine=$build/bench/provendex-parallel-digest

require_tools sha512sum sha256sum python3 /usr/bin/time
build_programs "$repo" "$build" "$cli" "$engine"

stamp=$work/.complete-v1
if [ ! -f "$stamp" ]; then
  echo "Making the tree and its bags in $work ..." >&2
  rm -rf "$work"
  mkdir -p "$work"
  python3 - "$work/both" <<'PY'
import os, random, sys
tree = sys.argv[1]
r = random.Random(20261215)
for i in range(10000):
    folder = os.path.join(tree, "d%03d" % (i // 100))
    os.makedirs(folder, exist_ok=True)
    size = 1000 + int(199000 * r.random() ** 1.82)
    with open(os.path.join(folder, "f%05d.bin" % i), "wb") as out:
        out.write(r.randbytes(size))
PY
  cp -al "$work/both" "$work/one"
  "$cli" bag -q --digest=sha512,sha256 "$work/both" 2>/dev/null
  "$cli" bag -q --digest=sha512 "$work/one" 2>/dev/null
  (cd "$work/one" && cp manifest-sha512.txt ../list.sha512 && sed -i 's|  data/|  one/data/|' ../list.sha512)
  # 1,000,000 lines in each of two manifests, of files that are not there.
  mkdir -p "$work/large/data"
  printf 'BagIt-Version: 1.0\nTag-File-Character-Encoding: UTF-8\n' >"$work/large/bagit.txt"
  python3 - "$work/large" <<'PY'
import hashlib, sys
root = sys.argv[1]
with open(root + "/manifest-sha512.txt", "w") as m512, open(root + "/manifest-sha256.txt", "w") as m256:
    for i in range(1000000):
        name = "data/d%04d/some-longer-file-name-%07d.bin" % (i // 1000, i)
        m512.write(hashlib.sha512(name.encode()).hexdigest() + "  " + name + "\n")
        m256.write(hashlib.sha256(name.encode()).hexdigest() + "  " + name + "\n")
PY
  touch "$stamp"
fi

find "$work/both/data" -type f -exec cat {} + >/dev/null
"$cli" check "$work/both" 2>/dev/null || { echo "the bag of both kinds is not valid" >&2; exit 1; }
"$cli" check "$work/one" 2>/dev/null || { echo "the SHA-512 bag is not valid" >&2; exit 1; }
list_checked=1
"$cli" check "$work/list.sha512" >/dev/null 2>&1 || list_checked=0
files=$(find "$work/both/data" -type f -printf '%P\n' | sed 's|^|'"$work"'/both/data/|')
printf '%s\n' "$files" >"$work/paths"

engines() { "$engine" --digest=sha512 --list "$work/paths" && "$engine" --digest=sha256 --list "$work/paths"; }
names=("check BAG (sha512+sha256)" "check BAG (sha512 only)" "check LIST (sha512)"
       "engine sha512 + engine sha256" "sha512sum -c")
run_tool() {
  case $1 in
    0) "$cli" check "$work/both" ;;
    1) "$cli" check "$work/one" ;;
    2) "$cli" check "$work/list.sha512" ;;
    3) engines ;;
    4) (cd "$work/one" && sha512sum -c --quiet manifest-sha512.txt) ;;
  esac
}
declare -A wall cpu
for ((round = 1; round <= rounds; round++)); do
  for t in "${!names[@]}"; do
    ((t != 2 || list_checked)) || continue
    read -r w c < <(time_run /dev/null run_tool "$t" || true)
    wall[$t]+="$w "; cpu[$t]+="$c "
  done
done

bytes=$(find "$work/both/data" -type f -printf '%s\n' | awk '{ s += $1 } END { print s }')
printf '\n10,000 files, %s bytes, cached; %s rounds, medians; %s cores\n' "$bytes" "$rounds" "$(nproc)"
printf '%-32s %9s %9s %16s\n' tool wall_s cpu_s "wall / one kind"
base=$(median <<<"${wall[1]}")
for t in "${!names[@]}"; do
  if ((t == 2 && !list_checked)); then
    printf '%-32s %s\n' "${names[$t]}" "(this build does not check SHA-512 lists)"
    continue
  fi
  w=$(median <<<"${wall[$t]}") c=$(median <<<"${cpu[$t]}")
  printf '%-32s %9.3f %9.3f %16.2f\n' "${names[$t]}" "$w" "$c" "$(awk -v a="$w" -v b="$base" 'BEGIN { print a / b }')"
done

manifests=$(stat -c %s "$work/large/manifest-sha512.txt" "$work/large/manifest-sha256.txt" | awk '{ s += $1 } END { print s }')
/usr/bin/time -f '%M' -o "$work/peak" "$cli" check "$work/large" >/dev/null 2>&1 || true
peak=$(tail -1 "$work/peak")
printf '\nManifests of 1,000,000 files each: %s bytes; peak resident memory of check: %s kB (%.2f x)\n' \
  "$manifests" "$peak" "$(awk -v p="$peak" -v m="$manifests" 'BEGIN { print p * 1024 / m }')"
