#!/usr/bin/env bash
# Time from start to the corner panel being shown, with a stand-in logind on
# a private system bus that answers, and with one that takes its name and
# never answers (a hung logind): the launch must not wait on it.
#
#   bench/launch_time.sh [--app build/src/perchlight] [--runs 5]
#
# Needs: Xvfb, xwininfo, dbus-daemon, and the system's python3 with the
# python3-dbus and python3-gi packages for the stand-in (bench/fake_logind.py).
set -euo pipefail

app=build/src/perchlight
runs=5
while [[ $# -gt 0 ]]; do
  case "$1" in
    --app) app="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    *) echo "usage: $0 [--app PATH] [--runs N]" >&2; exit 2 ;;
  esac
done
[[ -x "$app" ]] || { echo "no app at $app (build it first)" >&2; exit 1; }
command -v dbus-daemon >/dev/null || { echo "dbus-daemon is missing" >&2; exit 1; }

here="$(dirname "$0")"
source "$here/desktop_session.sh"
session_start

# Milliseconds from start to the corner shown, for one launch.
launch_once() {
  session_write_settings media
  local start shown
  start=$(date +%s.%N)
  session_start_app "$app"
  shown=$(session_wait_for_corner)
  kill "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
  [[ -n "$shown" ]] || { echo "not shown within 5 s"; return; }
  awk -v a="$start" -v b="$shown" 'BEGIN {printf "%.0f\n", (b - a) * 1000}'
}

for mode in answering silent; do
  bus_info=$(dbus-daemon --session --fork --print-address=1 --print-pid=1)
  system_bus=$(sed -n 1p <<<"$bus_info")
  bus_pid=$(sed -n 2p <<<"$bus_info")
  session_track "$bus_pid"
  /usr/bin/python3 "$here/fake_logind.py" "$mode" "$system_bus" >"$work/logind.out" 2>&1 &
  logind_pid=$!
  session_track "$logind_pid"
  for _ in $(seq 100); do grep -q ready "$work/logind.out" 2>/dev/null && break; sleep 0.05; done
  grep -q ready "$work/logind.out" || { echo "the stand-in logind did not start:"; cat "$work/logind.out"; exit 1; }
  times=()
  for _ in $(seq "$runs"); do
    times+=("$(DBUS_SYSTEM_BUS_ADDRESS="$system_bus" XDG_SESSION_ID=31 launch_once)")
  done
  printf 'logind %-10s start to corner: %s ms\n' "$mode:" "$(printf '%s ' "${times[@]}")"
  kill "$logind_pid" "$bus_pid" 2>/dev/null || true
done
