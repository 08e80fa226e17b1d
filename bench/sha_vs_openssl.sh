#!/usr/bin/env bash
# Whole-process SHA-256 throughput of the parallel engine
# (provendex-parallel-digest --digest=sha256) against `openssl sha256` on one
# large file held in the page cache.
#
#   bench/sha_vs_openssl.sh PATH/TO/provendex-parallel-digest [RUNS]
#
# The file (1 GiB of pseudo-random bytes) is made once in
# $PROVENDEX_BENCH_DIR (default: $TMPDIR or /tmp, subfolder provendex-bench)
# and kept for later runs; md5_vs_openssl.sh uses the same file. The two tools
# run alternately RUNS times (default 7); the median wall time of each is
# reported, with throughputs in MB/s (10^6 bytes per second) and the ratio
# provendex / openssl (above 1 means provendex is faster), and the same ratio
# by median processor time. Both digests must agree. Builds nothing.
set -euo pipefail
source "$(dirname "$0")/common.sh"

tool=${1:?usage: $0 PATH/TO/provendex-parallel-digest [RUNS]}
runs=${2:-7}
[ -x "$tool" ] || { echo "not an executable: $tool" >&2; exit 2; }
require_tools openssl

folder=${PROVENDEX_BENCH_DIR:-${TMPDIR:-/tmp}/provendex-bench}
file=$folder/random-1GiB.bin
size=$((1 << 30))
mkdir -p "$folder"
if [ ! -f "$file" ] || [ "$(stat -c %s "$file")" -ne "$size" ]; then
  echo "Making $file ..." >&2
  head -c "$size" /dev/urandom >"$file.part"
  mv "$file.part" "$file"
fi

# Bring the whole file into the page cache, so both tools read from memory.
cat "$file" >/dev/null
cat "$file" >/dev/null

output=$(mktemp)
trap 'rm -f "$output"' EXIT
# The digest in $output: openssl writes "SHA2-256(file)= <digest>",
# provendex "<digest>  file".
last_digest() { sed -e 's/^.*= //' -e 's/ .*$//' "$output"; }

openssl_wall=() openssl_cpu=() provendex_wall=() provendex_cpu=()
for ((i = 1; i <= runs; i++)); do
  read -r wall cpu < <(time_run "$output" openssl sha256 "$file")
  openssl_wall+=("$wall") openssl_cpu+=("$cpu")
  openssl_digest=$(last_digest)
  read -r wall cpu < <(time_run "$output" "$tool" --digest=sha256 "$file")
  provendex_wall+=("$wall") provendex_cpu+=("$cpu")
  provendex_digest=$(last_digest)
  if [ "$openssl_digest" != "$provendex_digest" ]; then
    echo "DIGESTS DIFFER: openssl $openssl_digest, provendex $provendex_digest" >&2
    exit 1
  fi
done

ow=$(printf '%s\n' "${openssl_wall[@]}" | median)
oc=$(printf '%s\n' "${openssl_cpu[@]}" | median)
pw=$(printf '%s\n' "${provendex_wall[@]}" | median)
pc=$(printf '%s\n' "${provendex_cpu[@]}" | median)
awk -v size="$size" -v ow="$ow" -v oc="$oc" -v pw="$pw" -v pc="$pc" -v runs="$runs" \
    -v d="$provendex_digest" 'BEGIN {
  printf "file: %d bytes, SHA-256 %s (both agree), medians of %d runs each\n", size, d, runs
  printf "%-36s %8s %10s %9s\n", "", "wall s", "MB/s", "cpu s"
  printf "%-36s %8.3f %10.1f %9.3f\n", "openssl sha256", ow, size / ow / 1e6, oc
  printf "%-36s %8.3f %10.1f %9.3f\n", "provendex-parallel-digest sha256", pw, size / pw / 1e6, pc
  printf "ratio (provendex / openssl throughput): %.3f by wall time, %.3f by processor time\n", ow / pw, oc / pc
}'
