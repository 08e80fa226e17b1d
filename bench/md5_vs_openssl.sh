#!/usr/bin/env bash
# Whole-process MD5 throughput of provendex-filedigest against
# `openssl dgst -md5` on one large file held in the page cache.
#
#   bench/md5_vs_openssl.sh PATH/TO/provendex-filedigest [RUNS]
#
# The file (1 GiB of pseudo-random bytes) is made once in
# $PROVENDEX_BENCH_DIR (default: $TMPDIR or /tmp, subfolder provendex-bench)
# and kept for later runs. The two tools run alternately RUNS times (default
# 7); the median wall time of each is reported, with throughputs in MB/s
# (10^6 bytes per second) and the ratio provendex / openssl (above 1 means
# provendex is faster). Builds nothing.
set -euo pipefail

tool=${1:?usage: $0 PATH/TO/provendex-filedigest [RUNS]}
runs=${2:-7}
[ -x "$tool" ] || { echo "not an executable: $tool" >&2; exit 2; }
command -v openssl >/dev/null || { echo "openssl is not installed" >&2; exit 2; }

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

# Prints the seconds one run of the command takes; its output goes to $output.
output=$(mktemp)
trap 'rm -f "$output"' EXIT
time_run() {
  local start end
  start=$EPOCHREALTIME
  "$@" >"$output"
  end=$EPOCHREALTIME
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.6f\n", e - s }'
}
# The digest in $output: openssl writes "MD5(file)= <digest>", provendex
# "<digest>  file".
last_digest() { sed -e 's/^.*= //' -e 's/ .*$//' "$output"; }

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

openssl_times=()
provendex_times=()
for ((i = 1; i <= runs; i++)); do
  openssl_times+=("$(time_run openssl dgst -md5 "$file")")
  openssl_digest=$(last_digest)
  provendex_times+=("$(time_run "$tool" "$file")")
  provendex_digest=$(last_digest)
  if [ "$openssl_digest" != "$provendex_digest" ]; then
    echo "DIGESTS DIFFER: openssl $openssl_digest, provendex $provendex_digest" >&2
    exit 1
  fi
done

openssl_median=$(printf '%s\n' "${openssl_times[@]}" | median)
provendex_median=$(printf '%s\n' "${provendex_times[@]}" | median)
awk -v size="$size" -v o="$openssl_median" -v p="$provendex_median" -v runs="$runs" \
    -v d="$provendex_digest" 'BEGIN {
  printf "file: %d bytes, digest %s (both agree), median of %d runs each\n", size, d, runs
  printf "openssl dgst -md5    : %.3f s  %7.1f MB/s\n", o, size / o / 1e6
  printf "provendex-filedigest : %.3f s  %7.1f MB/s\n", p, size / p / 1e6
  printf "ratio (provendex / openssl throughput): %.3f\n", o / p
}'
