# Sourced by the cost scripts in bench/: a throwaway desktop for the built
# app (Xvfb, a tray when trayer is present, a private session bus, a fresh
# settings folder) and the counters the scripts read from /proc.
#
# After `session_start`, $work is a temporary folder removed on exit,
# $DISPLAY and $DBUS_SESSION_BUS_ADDRESS are set, $tray and $bus describe
# what is there, and `session_track PID` stops PID at exit.

source "$(dirname "${BASH_SOURCE[0]}")/../scripts/xvfb_display.sh"

session_pids=()
session_track() { session_pids+=("$1"); }
session_cleanup() {
  for (( i=${#session_pids[@]}-1; i>=0; i-- )); do kill "${session_pids[$i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  [[ -n "${work:-}" ]] && rm -rf "$work"
}

session_start() {
  command -v Xvfb >/dev/null || { echo "Xvfb is missing (apt-get install xvfb)" >&2; exit 1; }
  command -v xwininfo >/dev/null || { echo "xwininfo is missing (apt-get install x11-utils)" >&2; exit 1; }
  work=$(mktemp -d)
  trap session_cleanup EXIT

  xvfb_start "$work" 1920x1080x24 || exit 1
  session_track "$xvfb_pid"
  export DISPLAY="$xvfb_display"

  if command -v trayer >/dev/null; then
    trayer --edge top --align right --widthtype pixel --width 64 --height 24 >/dev/null 2>&1 &
    session_track $!
    sleep 0.5
    tray="trayer"
  else
    tray="none (the settings window opens at launch)"
  fi

  # A private session bus, as a desktop has (tray, portal, notifications, players).
  bus="none"
  if command -v dbus-daemon >/dev/null; then
    local bus_info
    bus_info=$(dbus-daemon --session --fork --print-address=1 --print-pid=1)
    export DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$bus_info")
    session_track "$(sed -n 2p <<<"$bus_info")"
    bus="private dbus-daemon"
  else
    export DBUS_SESSION_BUS_ADDRESS=disabled:
  fi
}

# A fresh user whose first launch is done; with a comma-separated list of
# cards, exactly those are enabled and the first one is shown.
session_write_settings() {
  local cards="$1"
  mkdir -p "$work/config/Perchlight"
  printf '[General]\nhasLaunched=true\n' >"$work/config/Perchlight/Perchlight.conf"
  [[ -z "$cards" ]] && return 0
  # The settings file keeps each value as JSON text, and a record as a JSON
  # string of its JSON text, hence the layers of quoting.
  local q='\\\"' list="" name names
  IFS=, read -ra names <<<"$cards"
  for name in "${names[@]}"; do list+="${list:+,}${q}${name}${q}"; done
  printf 'cornerApps="\\"{%senabled%s:[%s],%sselected%s:%s%s%s}\\""\n' \
    "$q" "$q" "$list" "$q" "$q" "$q" "${names[0]}" "$q" >>"$work/config/Perchlight/Perchlight.conf"
}

# Starts the app with the session's settings; sets $app_pid.
session_start_app() {
  HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work" \
    "$1" >"$work/app.log" 2>&1 &
  app_pid=$!
  session_track "$app_pid"
}

# Waits up to 5 s for the corner panel; prints the time it was seen.
session_wait_for_corner() {
  for _ in $(seq 1000); do
    if xwininfo -name "Perchlight Corner" 2>/dev/null | grep -q "IsViewable"; then
      date +%s.%N
      return 0
    fi
    sleep 0.005
  done
}

session_app_alive() {
  kill -0 "$app_pid" 2>/dev/null || { echo "the app exited:"; cat "$work/app.log"; exit 1; }
}

# utime + stime of the whole process (all threads), in clock ticks.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
children() { cat /proc/"$1"/task/*/children 2>/dev/null | tr ' ' '\n' | grep -v '^$' || true; }
# PID and all its descendants.
process_tree() {
  echo "$1"
  local child
  for child in $(children "$1"); do process_tree "$child"; done
}
# Per thread of the given processes: "tid voluntary involuntary" (threads
# come and go, so a window's switches are counted per thread id).
switches() {
  local pid status
  for pid in "$@"; do
    for status in /proc/"$pid"/task/*/status; do
      awk '/^Pid:/ {t = $2} /^voluntary_ctxt_switches/ {v = $2} /^nonvoluntary_ctxt_switches/ {n = $2}
           END {if (t != "") print t, v, n}' "$status" 2>/dev/null || true
    done
  done
}
# Per thread alive at the end: "switches name-of-process/name-of-thread" over
# the window between two `switches` files of the given processes.
thread_delta() {
  local before="$1" after="$2" pid task
  shift 2
  for pid in "$@"; do
    for task in /proc/"$pid"/task/*; do
      printf '%s %s/%s\n' "${task##*/}" "$(cat /proc/"$pid"/comm 2>/dev/null)" "$(cat "$task"/comm 2>/dev/null)"
    done
  done | awk 'FILENAME == ARGV[1] {s[$1] = $2 + $3; next}
              FILENAME == ARGV[2] {e[$1] = $2 + $3; next}
              ($1 in e) {print e[$1] - (($1 in s) ? s[$1] : 0), $2}' "$before" "$after" -
}
# Switches between two `switches` files: threads alive at both ends by
# difference, new ones in full. Prints "voluntary involuntary".
switch_delta() {
  awk 'NR == FNR {v[$1] = $2; n[$1] = $3; next}
       {dv += $2 - (($1 in v) ? v[$1] : 0); dn += $3 - (($1 in n) ? n[$1] : 0)}
       END {print dv + 0, dn + 0}' "$1" "$2"
}
