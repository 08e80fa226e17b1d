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
# provendex is faster), and the same ratio by median processor time. Both
# digests must agree. Builds nothing.
set -euo pipefail
source "$(dirname "$0")/common.sh"

tool=${1:?usage: $0 PATH/TO/provendex-filedigest [RUNS]}
runs=${2:-7}
[ -x "$tool" ] || { echo "not an executable: $tool" >&2; exit 2; }
require_tools openssl

file=$(large_bench_file)
openssl_run() { openssl dgst -md5 "$1"; }
provendex_run() { "$tool" "$1"; }
versus_openssl "$file" "$runs" MD5 "openssl dgst -md5" "provendex-filedigest"
