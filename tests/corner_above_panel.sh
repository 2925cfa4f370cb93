#!/bin/sh
# Starts the app on its own Xvfb display and plays a window manager's part
# with xprop: a window with a bottom strut joins the client list after the
# corner is up (as a panel does at login), its strut shrinks to a centred dock
# short of the corner, grows back, and the window leaves the list. The corner
# stands on the panel while one holds the edge beneath it and returns to the
# screen's edge otherwise. Skipped (77) without Xvfb, the X utilities or
# dbus-run-session.
set -u
app="$1"
corner_display_tests=$(dirname "$0")
. "$corner_display_tests/corner_display.sh"
corner_display_start xmessage

cat >"$work/inside.sh" <<'INSIDE'
#!/bin/sh
. "$TESTS/corner_display.sh"
corner_start
strut() { xprop -id "$panel" -f _NET_WM_STRUT_PARTIAL 32c -set _NET_WM_STRUT_PARTIAL "0,0,0,44,0,0,0,0,0,0,$1,$2"; }
if [ -n "$corner" ]; then
  corner_bottom 900 "alone"
  xmessage -geometry 1440x44+0+856 panel &
  shown=$!
  panel=""
  for _ in $(seq 50); do
    panel=$(xwininfo -root -tree | sed -n 's/^ *\(0x[0-9a-f]*\) "xmessage".*/\1/p' | head -n 1)
    [ -n "$panel" ] && break
    sleep 0.1
  done
  strut 0 1439
  xprop -root -f _NET_CLIENT_LIST 32x -set _NET_CLIENT_LIST "$panel"
  corner_bottom 856 "panel-came"
  strut 520 919
  corner_bottom 900 "centred-dock"
  strut 1140 1439
  corner_bottom 856 "right-end"
  xprop -root -remove _NET_CLIENT_LIST
  corner_bottom 900 "panel-gone"
  kill "$shown" 2>/dev/null
fi
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
INSIDE
corner_display_run "$work/inside.sh"

corner_expect_bottoms "alone 900
panel-came 856
centred-dock 900
right-end 856
panel-gone 900"
