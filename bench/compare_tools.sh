#!/usr/bin/env bash
# Times provendex against other MD5 tools on the same files, in one run.
#
#   bench/compare_tools.sh [WORK-FOLDER] [ROUNDS]
#
# WORK-FOLDER (default /tmp/pdx-bench-tree) receives, once, a reproducible
# tree of 10,000 files of 1 KB to 200 KB (about 715 MB, fixed seed), a tree
# of 100,000 small files of 0 to 4 KiB (about 200 MB, fixed seed) and one
# file of 1 GiB. All are read into the page cache, then every tool runs
# ROUNDS times (default 5), the tools taking turns within each round. The
# tables give the median wall time of each tool on the tree, the small files
# and the large file, as ratios against `hashdeep -j 2` (tree), `rhash -r`
# (small files) and `openssl dgst` (large file), and the median processor
# time (user + system). Every tool's digests must agree with md5sum's.
#
# The tree is made with python3 (its seeded generator). The provendex
# programs come from $PROVENDEX_BUILD_DIR (default build/ in
# the repository) and are built there if missing.
set -euo pipefail
source "$(dirname "$0")/common.sh"

repo=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-/tmp/pdx-bench-tree}
rounds=${2:-5}
build=${PROVENDEX_BUILD_DIR:-$repo/build}
cli=$build/cli/provendex-cli
engine=$build/bench/provendex-parallel-digest
tree=$work/tree
small=$work/small
big=$work/random-1GiB.bin

require_tools md5sum rhash hashdeep openssl python3
build_programs "$repo" "$build" "$cli" "$engine"

# --- The files ------------------------------------------------------------------
stamp=$work/.complete-v1
if [ ! -f "$stamp" ]; then
  echo "Making the tree and the large file in $work ..." >&2
  rm -rf "$tree" "$big"
  mkdir -p "$work"
  python3 - "$tree" "$big" <<'EOF'
import os, random, sys
tree, big = sys.argv[1], sys.argv[2]
r = random.Random(20261215)
# Sizes from 1,000 to 200,000 bytes, most of them small: about 715 MB in all.
for i in range(10000):
    folder = os.path.join(tree, "d%03d" % (i // 100))
    os.makedirs(folder, exist_ok=True)
    size = 1000 + int(199000 * r.random() ** 1.82)
    with open(os.path.join(folder, "f%05d.bin" % i), "wb") as out:
        out.write(r.randbytes(size))
with open(big + ".part", "wb") as out:
    for _ in range(1024):
        out.write(r.randbytes(1 << 20))
os.rename(big + ".part", big)
EOF
  touch "$stamp"
fi
small_stamp=$work/.complete-small-v1
if [ ! -f "$small_stamp" ]; then
  echo "Making the tree of small files in $small ..." >&2
  rm -rf "$small"
  python3 - "$small" <<'EOF'
import os, random, sys
small = sys.argv[1]
r = random.Random(20261216)
# 100,000 files of 0 to 4,096 bytes in 1,000 folders: about 200 MB.
for i in range(100000):
    folder = os.path.join(small, "d%03d" % (i // 100))
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "s%06d.bin" % i), "wb") as out:
        out.write(r.randbytes(r.randint(0, 4096)))
EOF
  touch "$small_stamp"
fi
small_files=$(find "$small" -type f | wc -l)
small_bytes=$(find "$small" -type f -printf '%s\n' | awk '{ s += $1 } END { print s }')
tree_files=$(find "$tree" -type f | wc -l)
tree_bytes=$(find "$tree" -type f -printf '%s\n' | awk '{ s += $1 } END { print s }')

# Into the page cache, so every tool reads from memory.
find "$tree" "$small" -type f -exec cat {} + >/dev/null
cat "$big" >/dev/null

# --- Timing ---------------------------------------------------------------------
out=$(mktemp)

# The sorted digests in $out, whatever the tool's line layout.
digests() {
  grep -v -e '^%%%%' -e '^##' "$out" |
    grep -o -E '(^|[ ,=])[0-9a-f]{32}([ ,]|$)' | tr -d ' ,=' | sort
}

names=("provendex-cli" "provendex-parallel-digest" "md5sum (find -exec)" "rhash -r --md5"
       "hashdeep -r -c md5 -j 2" "openssl dgst -md5")
# The tools on a folder ($1) of many files.
folder_cmd() {
  case $2 in
    0) "$cli" "$1" ;;
    1) "$engine" "$1" ;;
    2) find "$1" -type f -exec md5sum {} + ;;
    3) rhash -r --md5 "$1" ;;
    4) hashdeep -r -c md5 -j 2 "$1" ;;
    5) find "$1" -type f -exec openssl dgst -md5 {} + ;;
  esac
}
big_cmd() {
  case $1 in
    0) "$cli" "$big" ;;
    1) "$engine" "$big" ;;
    2) md5sum "$big" ;;
    3) rhash --md5 "$big" ;;
    4) hashdeep -c md5 -j 2 "$big" ;;
    5) openssl dgst -md5 "$big" ;;
  esac
}

declare -A wall cpu
sums=$(mktemp -d)
trap 'rm -rf "$out" "$sums"' EXIT
for ((round = 1; round <= rounds; round++)); do
  for t in "${!names[@]}"; do
    read -r w c < <(time_run "$out" folder_cmd "$tree" "$t" || true)
    wall[tree,$t]+="$w "; cpu[tree,$t]+="$c "
    ((round > 1)) || digests >"$sums/tree.$t"
    read -r w c < <(time_run "$out" folder_cmd "$small" "$t" || true)
    wall[small,$t]+="$w "; cpu[small,$t]+="$c "
    ((round > 1)) || digests >"$sums/small.$t"
    read -r w c < <(time_run "$out" big_cmd "$t" || true)
    wall[big,$t]+="$w "; cpu[big,$t]+="$c "
    ((round > 1)) || digests >"$sums/big.$t"
  done
done

# md5sum (tool 2) is the reference.
disagree=0
for t in "${!names[@]}"; do
  for what in tree small big; do
    if ! cmp -s "$sums/$what.$t" "$sums/$what.2"; then
      echo "DISAGREE: ${names[$t]} on the $what ($(wc -l <"$sums/$what.$t") digests)" >&2
      disagree=1
    fi
  done
done
[ "$(wc -l <"$sums/tree.2")" -eq "$tree_files" ] || { echo "md5sum missed files" >&2; disagree=1; }
[ "$(wc -l <"$sums/small.2")" -eq "$small_files" ] || { echo "md5sum missed small files" >&2; disagree=1; }

med() { median <<<"$1"; }
hashdeep_tree=$(med "${wall[tree,4]}")
openssl_big=$(med "${wall[big,5]}")
rhash_small=$(med "${wall[small,3]}")

printf 'Tree: %d files, %.1f MB; large file: 1 GiB; %d rounds, medians; cores: %d\n' \
  "$tree_files" "$(awk -v b="$tree_bytes" 'BEGIN { print b / 1e6 }')" "$rounds" "$(nproc)"
printf '%-27s %9s %10s %9s %9s %10s %9s\n' "tool" "tree s" "/hashdeep" "tree cpu" "1GiB s" "/openssl" "1GiB cpu"
for t in "${!names[@]}"; do
  tw=$(med "${wall[tree,$t]}") tc=$(med "${cpu[tree,$t]}")
  bw=$(med "${wall[big,$t]}") bc=$(med "${cpu[big,$t]}")
  printf '%-27s %9.3f %9.2fx %9.3f %9.3f %9.2fx %9.3f\n' "${names[$t]}" "$tw" \
    "$(awk -v a="$tw" -v b="$hashdeep_tree" 'BEGIN { print a / b }')" "$tc" "$bw" \
    "$(awk -v a="$bw" -v b="$openssl_big" 'BEGIN { print a / b }')" "$bc"
done
printf '\nSmall files: %d files of 0 to 4 KiB, %.1f MB\n' "$small_files" \
  "$(awk -v b="$small_bytes" 'BEGIN { print b / 1e6 }')"
printf '%-27s %9s %10s %9s\n' "tool" "small s" "/rhash" "small cpu"
for t in "${!names[@]}"; do
  sw=$(med "${wall[small,$t]}") sc=$(med "${cpu[small,$t]}")
  printf '%-27s %9.3f %9.2fx %9.3f\n' "${names[$t]}" "$sw" \
    "$(awk -v a="$sw" -v b="$rhash_small" 'BEGIN { print a / b }')" "$sc"
done
if ((disagree)); then
  echo "Digests: the tools DISAGREE (see above)"
  exit 1
fi
echo "Digests: every tool agrees on the tree, the small files and the large file"
