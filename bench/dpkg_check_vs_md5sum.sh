#!/usr/bin/env bash
# Checking every installed package's files: provendex-cli against md5sum.
#
#   bench/dpkg_check_vs_md5sum.sh PATH/TO/provendex-cli [RUNS]
#
# Times `provendex-cli check -q -C / /var/lib/dpkg/info/*.md5sums` against
# `cat /var/lib/dpkg/info/*.md5sums | md5sum -c --quiet` run in "/", with the
# files in the page cache (each tool runs once first to warm it), alternately
# RUNS times (default 3). Reports the median wall time and processor time
# (user + system) of each, and the ratio md5sum / provendex (above 1 means
# provendex is faster). Then compares what each found amiss: the files whose
# digest differs, and those that could not be read (missing or unreadable);
# the sets must be equal, and the script exits 1 when they are not. A few
# files may fail on a live system (configuration files edited, a file
# diverted); both tools must name the same ones. Builds nothing.
set -euo pipefail
source "$(dirname "$0")/common.sh"

tool=${1:?usage: $0 PATH/TO/provendex-cli [RUNS]}
runs=${2:-3}
[ -x "$tool" ] || { echo "not an executable: $tool" >&2; exit 2; }
tool=$(realpath "$tool")
shopt -s nullglob
lists=(/var/lib/dpkg/info/*.md5sums)
[ ${#lists[@]} -gt 0 ] || { echo "no package lists in /var/lib/dpkg/info" >&2; exit 2; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

run_md5sum() { cd / && cat "${lists[@]}" | md5sum -c --quiet 2>"$scratch/md5sum.err"; }
run_provendex() { cd / && "$tool" check -q -C / "${lists[@]}" 2>"$scratch/provendex.err"; }

# Runs one tool's function once, its standard output to $scratch/<name>.out;
# prints its wall time and processor time in seconds. Both tools exit 1 when
# something is amiss: that is a result here, not a failure.
time_tool() { time_run "$scratch/$1.out" "run_$1" || true; }

echo "Warming the cache (${#lists[@]} lists, $(cat "${lists[@]}" | wc -l) files) ..." >&2
time_tool md5sum >/dev/null
time_tool provendex >/dev/null

md5sum_wall=() md5sum_cpu=() provendex_wall=() provendex_cpu=()
for ((i = 1; i <= runs; i++)); do
  read -r wall cpu < <(time_tool md5sum)
  md5sum_wall+=("$wall") md5sum_cpu+=("$cpu")
  read -r wall cpu < <(time_tool provendex)
  provendex_wall+=("$wall") provendex_cpu+=("$cpu")
done

mw=$(printf '%s\n' "${md5sum_wall[@]}" | median)
mc=$(printf '%s\n' "${md5sum_cpu[@]}" | median)
pw=$(printf '%s\n' "${provendex_wall[@]}" | median)
pc=$(printf '%s\n' "${provendex_cpu[@]}" | median)
printf 'md5sum -c     wall %6.3f s   cpu %6.3f s   (runs: %s)\n' "$mw" "$mc" "${md5sum_wall[*]}"
printf 'provendex-cli wall %6.3f s   cpu %6.3f s   (runs: %s)\n' "$pw" "$pc" "${provendex_wall[*]}"
awk -v mw="$mw" -v pw="$pw" -v mc="$mc" -v pc="$pc" \
  'BEGIN { printf "md5sum / provendex: wall %.2fx, cpu %.2fx\n", mw / pw, mc / pc }'

# The same findings in one form: "CHANGED path" or "UNREAD path", sorted,
# each once (a file two packages list is named once per list).
sed -n -e 's/^\(.*\): FAILED open or read$/UNREAD \1/p' -e 's/^\(.*\): FAILED$/CHANGED \1/p' \
  "$scratch/md5sum.out" | LC_ALL=C sort -u >"$scratch/md5sum.set"
sed -e 's/^MISSING /UNREAD /' -e 's/^UNREADABLE /UNREAD /' "$scratch/provendex.out" |
  LC_ALL=C sort -u >"$scratch/provendex.set"
echo "md5sum found $(wc -l <"$scratch/md5sum.set") files amiss, provendex-cli $(wc -l <"$scratch/provendex.set")"
if cmp -s "$scratch/md5sum.set" "$scratch/provendex.set"; then
  # The first few, so that a reader sees what kind of files they are.
  shown=20
  echo "The sets agree$([ "$(wc -l <"$scratch/md5sum.set")" -gt "$shown" ] && echo " (the first $shown)"):"
  head -n "$shown" "$scratch/md5sum.set" | sed 's/^/  /'
else
  echo "The sets differ (< md5sum only, > provendex-cli only):"
  diff "$scratch/md5sum.set" "$scratch/provendex.set" | grep '^[<>]' || true
  exit 1
fi
