#!/bin/sh
# Starts the app on its own Xvfb display and plays a window manager's part
# with xprop, as tests/corner_above_panel.sh does, for panels that keep no
# strut (they hide until the pointer reaches the edge): a dock along the
# bottom edge with its strut at 0, as Plasma's hiding panel keeps it; a
# centred dock short of the corner; a window KWin shows at the bottom edge
# (_KDE_NET_WM_SCREEN_EDGE_SHOW) that is no dock. The corner sits above the
# area such a panel takes when shown where it reaches the corner's column,
# and on the screen's edge otherwise. Skipped (77) without Xvfb, the X
# utilities or dbus-run-session.
set -u
app="$1"
corner_display_tests=$(dirname "$0")
. "$corner_display_tests/corner_display.sh"
corner_display_start xmessage

cat >"$work/inside.sh" <<'INSIDE'
#!/bin/sh
. "$TESTS/corner_display.sh"
corner_start
# Shows a window with the given geometry and label, and prints its id; it
# goes with the display.
window() {
  before=$(xwininfo -root -tree | sed -n 's/^ *\(0x[0-9a-f]*\) "xmessage".*/\1/p')
  xmessage -geometry "$1" "$2" >/dev/null 2>&1 &
  for _ in $(seq 50); do
    for id in $(xwininfo -root -tree | sed -n 's/^ *\(0x[0-9a-f]*\) "xmessage".*/\1/p'); do
      echo "$before" | grep -qx "$id" || { echo "$id"; return; }
    done
    sleep 0.1
  done
}
dock() { xprop -id "$1" -f _NET_WM_WINDOW_TYPE 32a -set _NET_WM_WINDOW_TYPE _NET_WM_WINDOW_TYPE_DOCK; }
list() { xprop -root -f _NET_CLIENT_LIST 32x -set _NET_CLIENT_LIST "$1"; }
if [ -n "$corner" ]; then
  corner_bottom 900 "alone"
  hiding=$(window 1440x44+0+856 hiding)
  dock "$hiding"
  xprop -id "$hiding" -f _NET_WM_STRUT_PARTIAL 32c -set _NET_WM_STRUT_PARTIAL "0,0,0,0,0,0,0,0,0,0,0,0"
  list "$hiding"
  corner_bottom 856 "hiding-dock"
  centred=$(window 640x44+400+856 centred)
  dock "$centred"
  list "$centred"
  corner_bottom 900 "centred-hiding-dock"
  edge=$(window 1440x44+0+856 edge)
  xprop -id "$edge" -f _KDE_NET_WM_SCREEN_EDGE_SHOW 32c -set _KDE_NET_WM_SCREEN_EDGE_SHOW 2
  list "$edge"
  corner_bottom 856 "edge-shown"
  xprop -root -remove _NET_CLIENT_LIST
  corner_bottom 900 "panels-gone"
fi
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
INSIDE
corner_display_run "$work/inside.sh"

corner_expect_bottoms "alone 900
hiding-dock 856
centred-hiding-dock 900
edge-shown 856
panels-gone 900"
