#!/bin/sh
# The corner shows whenever a window manager comes, in any order, on the
# app's own Xvfb display with openbox, each way a few times:
#   together  openbox and the app start at the same moment, as at a login;
#   lost      a window manager that loses every map request holds the screen
#             while the app maps its corner and then quits, and openbox
#             comes after: the corner's request went astray, and the app
#             asks again when openbox announces itself.
# Each time the corner must be viewable and managed (WM_STATE normal) within
# 2 s of openbox's start. Skipped (77) without Xvfb, openbox, the X
# utilities or dbus-run-session.
set -u
app="$1"
sink="$2"
corner_display_tests=$(dirname "$0")
. "$corner_display_tests/corner_display.sh"
corner_display_start openbox
runs=${CORNER_WM_RUNS:-4}

cat >"$work/inside.sh" <<'INSIDE'
#!/bin/sh
# The corner's window, mapped or not, once the app made it (10 s at most).
corner_window() {
  for _ in $(seq 100); do
    window=$(xwininfo -root -tree | sed -n 's/^ *\(0x[0-9a-f]*\) "Perchlight Corner".*/\1/p' | head -n 1)
    [ -n "$window" ] && { echo "$window"; return; }
    sleep 0.1
  done
}
# Tenths of a second until the corner is viewable and managed, or "never" after 5 s.
until_shown() {
  for tenth in $(seq 0 50); do
    window=$(xwininfo -root -tree | sed -n 's/^ *\(0x[0-9a-f]*\) "Perchlight Corner".*/\1/p' | head -n 1)
    if [ -n "$window" ] && xwininfo -id "$window" | grep -q IsViewable &&
       xprop -id "$window" WM_STATE | grep -q "window state: Normal"; then
      echo "$tenth"
      return
    fi
    sleep 0.1
  done
  echo never
}
for run in $(seq "$RUNS"); do
  "$APP" >>"$WORK/app.log" 2>&1 &
  pid=$!
  openbox >/dev/null 2>&1 &
  wm=$!
  echo "together $(until_shown)" >>"$WORK/shown"
  kill "$pid" "$wm" 2>/dev/null
  wait "$pid" "$wm" 2>/dev/null

  "$SINK" >"$WORK/sink.out" 2>&1 &
  sink=$!
  for _ in $(seq 50); do grep -q ready "$WORK/sink.out" && break; sleep 0.1; done
  grep -q ready "$WORK/sink.out" || { echo "lost: the map request sink never held the screen" >>"$WORK/shown"; }
  "$APP" >>"$WORK/app.log" 2>&1 &
  pid=$!
  [ -n "$(corner_window)" ] && sleep 0.5  # its map request lost meanwhile
  kill "$sink"
  wait "$sink" 2>/dev/null
  openbox >/dev/null 2>&1 &
  wm=$!
  echo "lost $(until_shown)" >>"$WORK/shown"
  kill "$pid" "$wm" 2>/dev/null
  wait "$pid" "$wm" 2>/dev/null
done
INSIDE
env -i PATH="$PATH" HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
    XDG_RUNTIME_DIR="$work/runtime" DISPLAY="$display" APP="$app" SINK="$sink" WORK="$work" RUNS="$runs" \
    QT_LOGGING_RULES="perchlight.shell.debug=true" dbus-run-session -- sh "$work/inside.sh" >/dev/null 2>&1

echo "tenths of a second from openbox's start to the corner shown:"
cat "$work/shown" 2>/dev/null
[ "$(wc -l <"$work/shown" 2>/dev/null)" = $((runs * 2)) ] || { echo "the runs did not all end"; exit 1; }
if grep -q -e never -e ' [2-9][0-9]$' -e sink "$work/shown"; then
  echo "the corner was not shown within 2 s each time; the app said:"
  cat "$work/app.log"
  exit 1
fi
exit 0
