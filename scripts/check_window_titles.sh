#!/usr/bin/env bash
# Runs the desktop program under a real X server with a window manager and
# checks what the person sees there: every window and dialog shows exactly
# its caption, nothing appended, and the main window's frame has the
# designed size of 615 x 159.
# Usage: check_window_titles.sh PATH-TO-provendex
# Exit status 77 (skipped) when Xvfb, openbox, xdotool, xprop or xwininfo is missing.
set -euo pipefail
program=$(realpath "$1")
source "$(dirname "$0")/x11_session.sh"
# Each wait polls every 0.1 s, up to 10 s, and ends as soon as what it waits
# for is there.
polls=100

# Waits (up to 10 s) for a window whose whole name is exactly $1 (a search
# by name ignores letter case and matches parts); prints its id.
window_named() {
  local id
  for _ in $(seq "$polls"); do
    for id in $(xdotool search --name "$(printf '%s' "$1" | sed 's/[][\.*^$()|+?{}]/\\&/g')" 2>/dev/null); do
      [ "$(xdotool getwindowname "$id")" = "$1" ] && { echo "$id"; return 0; }
    done
    sleep 0.1
  done
  return 1
}

expect_window() {
  local id
  id=$(window_named "$1") || { fail "no window named \"$1\"; windows: $(titles)"; return 1; }
  echo "ok: \"$(xdotool getwindowname "$id")\""
}

titles() {
  local id
  for id in $(xdotool search --name . 2>/dev/null); do printf '"%s" ' "$(xdotool getwindowname "$id")"; done
}

start_x11_session

mkdir "$work/data"
printf 'hello\n' >"$work/data/a.txt"
line="$(md5sum "$work/data/a.txt" | cut -c1-32) : 12/15/26 01:52:44 : a.txt"
printf '%s\r\n' "$line" >"$work/data/photos.md5"
printf '%s\r\n' "$line" >"$work/data/LIST.MD5"

cd "$work"
"$program" recalc_so data/photos.md5 data/LIST.MD5 >"$work/program.log" 2>&1 &
pids+=($!)

# A second list became current: its name alone, nothing appended.
expect_window "LIST.MD5 - Provendex" || exit 1
main=$(window_named "LIST.MD5 - Provendex")

# The frame, not the client area, has the designed size.
frame_size=""
for _ in $(seq "$polls"); do
  parent=$(xwininfo -tree -id "$main" | awk '/Parent window id/ {print $4}')
  frame_size=$(xwininfo -id "$parent" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
  [ "$frame_size" = "615x159" ] && break
  sleep 0.1
done
if [ "$frame_size" = "615x159" ]; then echo "ok: frame 615x159"; else fail "frame is $frame_size, not 615x159"; fi

# Opens a window from the main window's menus with `keys`, checks its
# title, and closes it with Esc.
check_dialog() {
  local keys=$1 title=$2 id
  xdotool windowactivate --sync "$main" >/dev/null 2>&1 || true
  xdotool key $keys
  expect_window "$title" || return 0
  id=$(window_named "$title")
  for _ in $(seq "$polls"); do [ "$(xdotool getactivewindow 2>/dev/null)" = "$id" ] && break; sleep 0.1; done
  xdotool key Escape
  for _ in $(seq "$polls"); do [ "$(xdotool getactivewindow 2>/dev/null)" = "$main" ] && break; sleep 0.1; done
}

check_dialog "alt+f o" "Open digest list"
check_dialog "alt+h h" "Help for Provendex"
check_dialog "alt+h a" "About Provendex"
xdotool windowactivate --sync "$main" >/dev/null 2>&1 || true
xdotool key alt+f c
expect_window "Provendex"

if titles | grep -q '—'; then fail "a title has something appended: $(titles)"; fi
[ "$failures" -eq 0 ] && echo "every caption exact"
exit $((failures > 0))
