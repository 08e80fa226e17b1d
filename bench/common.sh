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
