# Sourced by the tests that start the app on an Xvfb display of its own,
# with no window manager, and read its corner from outside
# (tests/corner_window_hints.sh, tests/corner_above_panel.sh).
#
# Outside:
#   corner_display_start TOOL...   # exits 77 when a tool is missing; sets $work
#                                  # (removed at exit) and $display
#   corner_display_run SCRIPT      # runs SCRIPT in a clean session on that
#                                  # display, with $APP, $WORK and $TESTS set
# Inside SCRIPT:
#   . "$TESTS/corner_display.sh"; corner_start
#                                  # starts the app ($pid) and sets $corner to
#                                  # its window once viewable (empty after 10 s)
#   corner_bottom Y STEP           # waits up to 5 s for the corner's bottom
#                                  # edge to read Y; appends "STEP <edge>" to
#                                  # $WORK/bottoms
# Outside again, after the run:
#   corner_expect_bottoms EXPECTED # exits 0 when $work/bottoms reads EXPECTED,
#                                  # else 1, saying what it read

corner_display_start() {
  for _tool in Xvfb xprop xwininfo dbus-run-session "$@"; do
    command -v "$_tool" >/dev/null 2>&1 || { echo "$_tool is missing"; exit 77; }
  done
  . "$corner_display_tests/../scripts/xvfb_display.sh"
  work=$(mktemp -d)
  trap 'xvfb_stop; rm -rf "$work"' EXIT
  xvfb_start "$work" 1440x900x24 || exit 1
  display=$xvfb_display
  mkdir -p "$work/runtime" && chmod 700 "$work/runtime"
}

corner_display_run() {
  env -i PATH="$PATH" HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
      XDG_RUNTIME_DIR="$work/runtime" DISPLAY="$display" APP="$app" WORK="$work" TESTS="$corner_display_tests" \
      dbus-run-session -- sh "$1" >/dev/null 2>&1
}

corner_start() {
  "$APP" >"$WORK/app.log" 2>&1 &
  pid=$!
  corner=""
  for _ in $(seq 100); do
    corner=$(xwininfo -root -tree | sed -n 's/^ *\(0x[0-9a-f]*\) "Perchlight Corner".*/\1/p' | head -n 1)
    [ -n "$corner" ] && xwininfo -id "$corner" | grep -q "IsViewable" && break
    corner=""
    sleep 0.1
  done
}

corner_bottom() {
  for _ in $(seq 50); do
    _bottom=$(xwininfo -id "$corner" | awk '/Absolute upper-left Y/ { y = $4 } /Height:/ { h = $2 } END { print y + h }')
    [ "$_bottom" = "$1" ] && break
    sleep 0.1
  done
  echo "$2 $_bottom" >>"$WORK/bottoms"
}

corner_expect_bottoms() {
  if [ ! -f "$work/bottoms" ]; then
    echo "the corner never mapped; the app said:"; cat "$work/app.log"
    exit 1
  fi
  [ "$(cat "$work/bottoms")" = "$1" ] && exit 0
  echo "the corner's bottom edge at each step:"; cat "$work/bottoms"
  echo "expected:"; echo "$1"
  exit 1
}
