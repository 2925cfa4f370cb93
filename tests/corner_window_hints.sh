#!/bin/sh
# Starts the app on its own Xvfb display (no window manager, so the
# properties stay as the app set them) and reads the mapped corner's window
# hints and frame: on every desktop, out of task bars, pagers and KWin's
# switcher, above others, the app's class and icon, flush with the screen's
# bottom-right corner. Skipped (77) without Xvfb, the X utilities or dbus-run-session.
set -u
app="$1"
corner_display_tests=$(dirname "$0")
. "$corner_display_tests/corner_display.sh"
corner_display_start

cat >"$work/inside.sh" <<'INSIDE'
#!/bin/sh
. "$TESTS/corner_display.sh"
corner_start
# The requests after mapping; the icon comes after the first frame, which a
# loaded machine (or a sanitizer build) can take a while to draw.
for _ in $(seq 50); do
  [ -n "$corner" ] && xprop -id "$corner" _NET_WM_ICON 2>/dev/null | grep -q "CARDINAL" && break
  sleep 0.1
done
sleep 0.2
if [ -n "$corner" ]; then
  xprop -id "$corner" _NET_WM_STATE _NET_WM_DESKTOP WM_CLASS WM_TRANSIENT_FOR >"$WORK/props"
  xprop -id "$corner" _NET_WM_ICON | head -c 200 >>"$WORK/props"
  xwininfo -id "$corner" >"$WORK/frame"
fi
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
INSIDE
corner_display_run "$work/inside.sh"

status=0
fail() { echo "$1"; status=1; }
if [ ! -f "$work/props" ]; then
  echo "the corner never mapped; the app said:"; cat "$work/app.log"
  echo "Xvfb ($display) said:"; cat "$work/xvfb.log"
  exit 1
fi
grep -q "_NET_WM_STATE_STICKY" "$work/props" || fail "not sticky"
grep -q "_NET_WM_STATE_SKIP_TASKBAR" "$work/props" || fail "not out of the task bar"
grep -q "_NET_WM_STATE_SKIP_PAGER" "$work/props" || fail "not out of the pager"
grep -q "_KDE_NET_WM_STATE_SKIP_SWITCHER" "$work/props" || fail "not out of KWin's window switcher"
grep -q "_NET_WM_STATE_ABOVE" "$work/props" || fail "not above others"
grep -q "_NET_WM_DESKTOP(CARDINAL) = 4294967295" "$work/props" || fail "not on all desktops"
grep -q 'WM_CLASS(STRING) = ".*", "Perchlight"' "$work/props" || fail "the class is not Perchlight"
# Transient for the app's group, KWin would show it only where the settings window is.
grep -q "WM_TRANSIENT_FOR(WINDOW)" "$work/props" && fail "transient for another window"
grep -q "_NET_WM_ICON(CARDINAL) = " "$work/props" || fail "no window icon"
x=$(sed -n 's/.*Absolute upper-left X: *\(-*[0-9]*\).*/\1/p' "$work/frame")
y=$(sed -n 's/.*Absolute upper-left Y: *\(-*[0-9]*\).*/\1/p' "$work/frame")
w=$(sed -n 's/.*Width: *\([0-9]*\).*/\1/p' "$work/frame")
h=$(sed -n 's/.*Height: *\([0-9]*\).*/\1/p' "$work/frame")
[ $((x + w)) -eq 1440 ] && [ $((y + h)) -eq 900 ] || fail "the corner is not flush: ${w}x${h}+${x}+${y}"
[ "$status" -eq 0 ] || cat "$work/props"
exit $status
