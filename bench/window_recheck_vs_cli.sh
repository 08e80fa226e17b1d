#!/usr/bin/env bash
# Times the desktop window's re-check of a large list against
# `provendex-cli -q LIST` on the same list, taking turns, in one run.
#
#   bench/window_recheck_vs_cli.sh [WORK-FOLDER] [ROUNDS]
#
# WORK-FOLDER (default /tmp/pdx-bench-recheck) must hold large.md5, the
# 1,000,000-line list that bench/recheck_vs_md5sum.sh makes (run it once with
# ROUNDS=1 when the folder is missing). Each round runs the window bench
# (provendex-window-recheck: the real main window, offscreen, opening the
# list as File > Open does) and the command-line tool. The table gives the
# median of the window's own time from the open to the end of the work, and
# the median wall time of each whole process; the ratio the window is judged
# by is its open-to-end time over the whole run of the command-line tool.
set -euo pipefail
source "$(dirname "$0")/common.sh"

repo=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-/tmp/pdx-bench-recheck}
rounds=${2:-5}
build=${PROVENDEX_BUILD_DIR:-$repo/build}
cli=$build/cli/provendex-cli
window=$build/bench/provendex-window-recheck
list=$work/large.md5

[ -f "$list" ] || { echo "$list is missing: run bench/recheck_vs_md5sum.sh $work 1 first" >&2; exit 2; }
build_programs "$repo" "$build" "$cli" "$window"

# Into the page cache, so both read from memory.
find -L "$work/files" -type f -exec cat {} + >/dev/null

output=$(mktemp)
trap 'rm -f "$output"' EXIT

cd "$work"
"$cli" -q "$list" >/dev/null || { echo "provendex-cli found changes or errors" >&2; exit 1; }

window_work="" window_wall="" window_cpu="" cli_wall="" cli_cpu=""
for ((round = 1; round <= rounds; round++)); do
  # The bench checks the window's result itself, fails when it is wrong, and
  # prints its own time from the open to the end of the work.
  read -r w c < <(QT_QPA_PLATFORM=offscreen time_run "$output" "$window" "$list" || echo fail)
  [ "$w" != fail ] || { QT_QPA_PLATFORM=offscreen "$window" "$list" >/dev/null; exit 1; }
  window_work+="$(cat "$output") " window_wall+="$w " window_cpu+="$c "
  read -r w c < <(time_run /dev/null "$cli" -q "$list" || echo fail)
  [ "$w" != fail ] || { echo "provendex-cli found changes or errors" >&2; exit 1; }
  cli_wall+="$w " cli_cpu+="$c "
done
ww=$(median <<<"$window_work") wp=$(median <<<"$window_wall") cw=$(median <<<"$cli_wall")
wc=$(median <<<"$window_cpu") cc=$(median <<<"$cli_cpu")
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
printf 'Re-check of %s (%d lines); %d rounds, medians; cores: %d\n' "$list" "$(wc -l <"$list")" "$rounds" "$(nproc)"
printf '%-44s %9s %9s\n' "run" "wall s" "cpu s"
printf '%-44s %9.3f\n' "window, open to end of work" "$ww"
printf '%-44s %9.3f %9.3f\n' "window, whole process" "$wp" "$wc"
printf '%-44s %9.3f %9.3f\n' "provendex-cli -q, whole process" "$cw" "$cc"
printf 'window / provendex-cli: %sx wall (open to end), %sx wall and %sx cpu (whole processes)\n' \
  "$(ratio "$ww" "$cw")" "$(ratio "$wp" "$cw")" "$(ratio "$wc" "$cc")"
printf 'rounds, wall s: window %s| cli %s\n' "$window_work" "$cli_wall"
