#!/usr/bin/env bash
# Runs the desktop program under a real X server with a window manager and
# drives it from the keyboard as a person would, checking what only a real
# window shows: the List menu's access keys, Shift+F10 for the pop-up menu,
# Esc on a box that asks Yes or No, and the Help window's border. Each step
# is seen through what it writes into a list file, or in the window
# manager's properties; and a remembered place that left only a corner of
# the window on the screen.
# Usage: check_window_keys.sh PATH-TO-provendex
# Exit status 77 (skipped) when Xvfb, openbox, xdotool, xprop or xwininfo is missing.
set -euo pipefail
program=$(realpath "$1")
source "$(dirname "$0")/x11_session.sh"
# Each wait polls every 0.1 s, up to 20 s, and ends as soon as what it
# waits for is there.
polls=200
wait_for() {  # wait_for DESCRIPTION COMMAND...
  local what=$1
  shift
  for _ in $(seq "$polls"); do "$@" && return 0; sleep 0.1; done
  fail "$what"
  return 1
}

window_named() {
  local id
  for id in $(xdotool search --name "$(printf '%s' "$1" | sed 's/[][\.*^$()|+?{}]/\\&/g')" 2>/dev/null); do
    [ "$(xdotool getwindowname "$id")" = "$1" ] && { echo "$id"; return 0; }
  done
  return 1
}
active_is() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
active_is_not() { local a; a=$(xdotool getactivewindow 2>/dev/null) && [ -n "$a" ] && [ "$a" != "$1" ]; }
modified() { stat -c %.9Y "$1"; }
changed_since() { [ "$(modified "$1")" != "$2" ]; }
holds() { grep -q -- "$2" "$1"; }
is_empty() { [ ! -s "$1" ]; }

start_x11_session

mkdir "$work/data"
printf 'one\n' >"$work/data/a.txt"
printf 'two\n' >"$work/data/b.txt"
line_of() { printf '%s : 12/15/26 01:52:44 : %s\r\n' "$(md5sum "$work/data/$1" | cut -c1-32)" "$1"; }
{ line_of a.txt; line_of b.txt; } >"$work/data/photos.md5"
line_of a.txt >"$work/data/other.md5"

cd "$work"
"$program" data/photos.md5 >"$work/program.log" 2>&1 &
pids+=($!)
main=""
wait_for "no main window" eval 'main=$(window_named "photos.md5 - Provendex")' || exit 1
wait_for "the main window never had the keyboard" eval 'xdotool windowactivate --sync "$main" >/dev/null 2>&1; active_is "$main"'

# List > Add Check Record by its access key, then Ctrl+S: the record is saved.
before=$(modified data/photos.md5)
xdotool key alt+l h
xdotool key ctrl+s
wait_for "Alt+L, H did not add a check record (or Ctrl+S did not save it)" holds data/photos.md5 '^# Checked ' &&
  echo "ok: Alt+L, H adds a check record"

# The Help window: a dialog border. It asks for no minimise or maximise
# button (Motif decorations 0x20 and 0x40) and has a fixed size, so it
# cannot be maximised. Openbox still gives every dialog a minimise button,
# which minimises the main window with it: both come straight back.
xdotool key alt+h h
help=""
if wait_for "no Help window" eval 'help=$(window_named "Help for Provendex")'; then
  actions=""
  wait_for "the window manager gave the Help window no actions" \
    eval 'actions=$(xprop -id "$help" _NET_WM_ALLOWED_ACTIONS 2>/dev/null); [[ $actions == *_NET_WM_ACTION_CLOSE* ]]'
  decorations=$(xprop -id "$help" _MOTIF_WM_HINTS | awk -F', ' '{print $3}')
  if [[ $actions == *MAXIMIZE* ]] || (( decorations & 0x60 )); then
    fail "the Help window asks for minimise or maximise: decorations $decorations, $actions"
  else
    echo "ok: the Help window has a dialog border"
  fi
  mapped() { xwininfo -id "$1" | grep -q 'IsViewable'; }
  # Every change of the two windows' states is logged, so that their coming
  # back is told apart from their not having gone yet.
  xprop -spy -id "$help" WM_STATE >"$work/help-states" 2>/dev/null &
  pids+=($!)
  xprop -spy -id "$main" WM_STATE >"$work/main-states" 2>/dev/null &
  pids+=($!)
  wait_for "the windows' states were not logged" eval 'grep -q Normal "$work/help-states" && grep -q Normal "$work/main-states"'
  back() { tail -n 2 "$work/$1-states" | grep -q Normal; }
  # The program brings the windows back at once, maybe before the spy reads
  # the state it was told of: a minimise shows as a change logged, whatever
  # state is read for it.
  states_before=$(wc -l <"$work/help-states")
  xdotool windowminimize "$help"
  if wait_for "the window manager did not minimise the Help window" \
    eval '[ "$(wc -l <"$work/help-states")" -gt "$states_before" ]' &&
    wait_for "minimised, the Help window and the main window stayed away" \
      eval 'back help && back main && mapped "$help" && mapped "$main"'; then
    echo "ok: a minimised Help window comes back with the main window"
  fi
  wait_for "the Help window took no keyboard" eval 'xdotool windowactivate --sync "$help" >/dev/null 2>&1; active_is "$help"'
  xdotool key Escape
  wait_for "Esc did not close the Help window" active_is "$main"
fi

# File > Open another list: Esc on "Clear the list?" answers nothing; Return
# (Yes) then empties the list, so a later save writes only the other list.
xdotool key alt+f o
dialog=""
if wait_for "no open dialog" eval 'dialog=$(window_named "Open digest list")'; then
  wait_for "the open dialog took no keyboard" active_is "$dialog"
  xdotool type --delay 20 "$work/data/other.md5"
  xdotool key Return
  wait_for "no question before opening" active_is_not "$dialog"
  question=$(xdotool getactivewindow)
  xdotool key Escape
  xdotool key Return
  wait_for "the other list did not become current" eval 'window_named "other.md5 - Provendex" >/dev/null'
  before=$(modified data/other.md5)
  xdotool key ctrl+s
  if wait_for "Ctrl+S did not save the other list" changed_since data/other.md5 "$before"; then
    if holds data/other.md5 'b\.txt'; then
      fail "Esc on \"Clear the list?\" answered No: the other list was saved with a line of the first"
    else
      echo "ok: Esc on a Yes/No box answers nothing"
    fi
  fi
  : "$question"
fi

# Shift+F10 opens the pop-up menu; its first R item, Remove, removes the
# selected line (the list just read is selected), and Ctrl+S saves the
# empty list. (Two items of that menu share the R, so R only picks Remove.)
wait_for "the main window lost the keyboard" eval 'xdotool windowactivate --sync "$main" >/dev/null 2>&1; active_is "$main"'
xdotool key shift+F10
xdotool key r Return
xdotool key ctrl+s
wait_for "Shift+F10 did not open the pop-up menu (its Remove did not run)" is_empty data/other.md5 &&
  echo "ok: Shift+F10 opens the pop-up menu"

# The window is left with only a 69 x 22 corner on the screen and closed;
# started again, it comes back wholly on the screen.
frame_of() {  # the frame's x, y, width and height
  local parent
  parent=$(xwininfo -tree -id "$1" | awk '/Parent window id/ {print $4}')
  xwininfo -id "$parent" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
                                 /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}'
}
read -r screen_width screen_height < <(xwininfo -root | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}')
xdotool windowmove "$main" $((screen_width - 69)) $((screen_height - 22))
wait_for "the window could not be moved to the corner" \
  eval 'read -r x y w h < <(frame_of "$main"); [ "$x" -ge $((screen_width - 80)) ]'
xdotool windowactivate --sync "$main" >/dev/null 2>&1 || true
xdotool key alt+f x
"$program" >"$work/program-again.log" 2>&1 &
pids+=($!)
again=""
if wait_for "no main window after the restart" eval 'again=$(window_named "Provendex")'; then
  on_screen() {
    read -r x y w h < <(frame_of "$again")
    [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le "$screen_width" ] && [ $((y + h)) -le "$screen_height" ]
  }
  wait_for "restarted, the window is not wholly on the screen: $(frame_of "$again")" on_screen &&
    echo "ok: a window left in a corner comes back wholly on the screen"
fi

[ "$failures" -eq 0 ] && echo "every key and border as it should be"
exit $((failures > 0))
