# Sourced by the checks that run the desktop program under a real X server:
# the tools they need (exit status 77, skipped, when one is missing), a
# scratch folder and a fresh window memory removed at the end, fail(), and
# start_x11_session, which starts Xvfb on a display the server chooses and
# openbox on it. The caller sets `polls` (tenths of a second a wait may take)
# first.
export QT_QPA_PLATFORM=xcb  # whatever the caller chose: these checks are about X11

for tool in Xvfb openbox xdotool xprop xwininfo; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# A fresh window memory: a first run opens at its designed size, and the
# person's own configuration is never touched.
export XDG_CONFIG_HOME="$work/config"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

start_x11_session() {
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  for _ in $(seq "$polls"); do [ -s "$work/display" ] && break; sleep 0.1; done
  export DISPLAY=":$(head -n 1 "$work/display")"
  openbox >"$work/openbox.log" 2>&1 &
  pids+=($!)
  for _ in $(seq "$polls"); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
}
