# Sourced (by sh or bash) by the scripts that need a throwaway X display:
# tests/corner_display.sh, bench/desktop_session.sh and through it
# scripts/accessibility-check and the cost scripts.
#
#   xvfb_start FOLDER [SCREEN]   # SCREEN as Xvfb's -screen 0 takes it, default 1920x1080x24
#   xvfb_stop
#
# xvfb_start lets Xvfb pick a free display itself (-displayfd: no guessed
# number that another server can take meanwhile), waits until the display
# answers, and sets $xvfb_display (":N") and $xvfb_pid. Xvfb's output goes
# to FOLDER/xvfb.log; when the display does not come up within
# $XVFB_WAIT_SECONDS (default 15), it prints that log, stops Xvfb and
# returns 1. Needs Xvfb and xwininfo (x11-utils).

xvfb_display=""
xvfb_pid=""

xvfb_start() {
  _xvfb_folder=$1
  _xvfb_screen=${2:-1920x1080x24}
  _xvfb_tries=$(( ${XVFB_WAIT_SECONDS:-15} * 20 ))
  : >"$_xvfb_folder/xvfb.display"
  # Xvfb writes the display's number to fd 3 once it listens on it. Without
  # -noreset it resets when its last client leaves (the check below), and a
  # client that connects meanwhile is turned away.
  Xvfb -displayfd 3 -screen 0 "$_xvfb_screen" -nolisten tcp -noreset \
    3>"$_xvfb_folder/xvfb.display" >"$_xvfb_folder/xvfb.log" 2>&1 &
  xvfb_pid=$!
  xvfb_display=""
  _xvfb_why="it wrote no display number within ${XVFB_WAIT_SECONDS:-15} s"
  while [ "$_xvfb_tries" -gt 0 ]; do
    _xvfb_number=""
    # Only a whole line: a number half written would name another display.
    [ "$(wc -l <"$_xvfb_folder/xvfb.display")" -ge 1 ] &&
      _xvfb_number=$(sed -n '1s/^\([0-9][0-9]*\)$/\1/p' "$_xvfb_folder/xvfb.display")
    if [ -n "$_xvfb_number" ] && xwininfo -display ":$_xvfb_number" -root >/dev/null 2>&1; then
      xvfb_display=":$_xvfb_number"
      return 0
    fi
    if ! kill -0 "$xvfb_pid" 2>/dev/null; then
      _xvfb_why="it exited"
      break
    fi
    [ -n "$_xvfb_number" ] && _xvfb_why="display :$_xvfb_number did not answer within ${XVFB_WAIT_SECONDS:-15} s"
    _xvfb_tries=$((_xvfb_tries - 1))
    sleep 0.05
  done
  echo "Xvfb did not start: $_xvfb_why. Its log:" >&2
  sed 's/^/  xvfb: /' "$_xvfb_folder/xvfb.log" >&2
  xvfb_stop
  return 1
}

xvfb_stop() {
  [ -n "$xvfb_pid" ] || return 0
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
  return 0
}
