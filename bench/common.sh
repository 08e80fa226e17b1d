# Helpers the benchmark scripts share; sourced, not run.

# require_tools TOOL...: stops the script (status 2) naming the first tool
# that is not installed.
require_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 2; }
  done
}

# build_programs REPO BUILD PROGRAM...: builds, in the build folder BUILD
# (configured for a release build if it is not yet), the targets named as
# the PROGRAMs' file names when any of them is missing.
build_programs() {
  local repo=$1 build=$2 program targets=() missing=0
  shift 2
  for program in "$@"; do
    targets+=("$(basename "$program")")
    [ -x "$program" ] || missing=1
  done
  ((missing)) || return 0
  [ -f "$build/CMakeCache.txt" ] || cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" -j2 --target "${targets[@]}" >&2
}

# time_run OUTPUT COMMAND...: runs COMMAND (a program or a function) with its
# standard output in OUTPUT and its error output dropped; prints its wall
# time and its processor time (user + system) in seconds, and returns the
# command's own status. The processor time is the steadier figure on a
# machine shared with other work.
time_run() {
  local output=$1 timing status TIMEFORMAT='%3R %3U %3S'
  shift
  timing=$(mktemp)
  { time "$@" >"$output" 2>/dev/null; } 2>"$timing" && status=0 || status=$?
  awk '{ printf "%s %.3f\n", $1, $2 + $3 }' "$timing"
  rm -f "$timing"
  return "$status"
}

# The median of numbers given on standard input, apart by blanks or lines.
median() {
  tr ' ' '\n' | grep . | sort -g |
    awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# large_bench_file: prints the path of the file of 1 GiB of pseudo-random
# bytes the large-file benchmarks share, made once in $PROVENDEX_BENCH_DIR
# (default: $TMPDIR or /tmp, subfolder provendex-bench) and kept, after
# reading it into the page cache so that every tool reads from memory.
large_bench_file() {
  local folder=${PROVENDEX_BENCH_DIR:-${TMPDIR:-/tmp}/provendex-bench}
  local file=$folder/random-1GiB.bin size=$((1 << 30))
  mkdir -p "$folder"
  if [ ! -f "$file" ] || [ "$(stat -c %s "$file")" -ne "$size" ]; then
    echo "Making $file ..." >&2
    head -c "$size" /dev/urandom >"$file.part"
    mv "$file.part" "$file"
  fi
  cat "$file" >/dev/null
  cat "$file" >/dev/null
  echo "$file"
}

# versus_openssl FILE RUNS DIGEST-NAME OPENSSL-LABEL PROVENDEX-LABEL: runs
# the caller's functions openssl_run FILE and provendex_run FILE alternately
# RUNS times; prints the median wall time of each with throughputs in MB/s
# (10^6 bytes per second), the ratio provendex / openssl (above 1 means
# provendex is faster), and the same ratio by median processor time. Both
# digests must agree: openssl writes "NAME(file)= <digest>", provendex
# "<digest>  file".
versus_openssl() {
  local file=$1 runs=$2 name=$3 openssl_label=$4 provendex_label=$5
  local size output wall cpu i openssl_digest provendex_digest
  local openssl_wall=() openssl_cpu=() provendex_wall=() provendex_cpu=()
  size=$(stat -c %s "$file")
  output=$(mktemp)
  last_digest() { sed -e 's/^.*= //' -e 's/ .*$//' "$output"; }
  for ((i = 1; i <= runs; i++)); do
    read -r wall cpu < <(time_run "$output" openssl_run "$file")
    openssl_wall+=("$wall") openssl_cpu+=("$cpu")
    openssl_digest=$(last_digest)
    read -r wall cpu < <(time_run "$output" provendex_run "$file")
    provendex_wall+=("$wall") provendex_cpu+=("$cpu")
    provendex_digest=$(last_digest)
    if [ "$openssl_digest" != "$provendex_digest" ]; then
      echo "DIGESTS DIFFER: openssl $openssl_digest, provendex $provendex_digest" >&2
      rm -f "$output"
      exit 1
    fi
  done
  rm -f "$output"
  awk -v size="$size" -v runs="$runs" -v d="$provendex_digest" -v name="$name" \
      -v ol="$openssl_label" -v pl="$provendex_label" \
      -v ow="$(printf '%s\n' "${openssl_wall[@]}" | median)" -v oc="$(printf '%s\n' "${openssl_cpu[@]}" | median)" \
      -v pw="$(printf '%s\n' "${provendex_wall[@]}" | median)" -v pc="$(printf '%s\n' "${provendex_cpu[@]}" | median)" \
      'BEGIN {
    printf "file: %d bytes, %s %s (both agree), medians of %d runs each\n", size, name, d, runs
    printf "%-36s %8s %10s %9s\n", "", "wall s", "MB/s", "cpu s"
    printf "%-36s %8.3f %10.1f %9.3f\n", ol, ow, size / ow / 1e6, oc
    printf "%-36s %8.3f %10.1f %9.3f\n", pl, pw, size / pw / 1e6, pc
    printf "ratio (provendex / openssl throughput): %.3f by wall time, %.3f by processor time\n", ow / pw, oc / pc
  }'
}
