# Timing helpers the benchmark scripts share; sourced, not run.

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
