#!/usr/bin/env bash
# Time from start to the corner panel being shown, with a stand-in logind on
# a private system bus that answers, and with one that takes its name and
# never answers (a hung logind): the launch must not wait on it.
#
#   bench/launch_time.sh [--app build/src/perchlight] [--runs 5]
#
# With --paired N: N launches of the app, each after one of a plain Qt
# program that shows a window of the corner's name and kind
# (bench/plain_window.cpp, built here), on the same desktop in turn; prints
# each pair, then the medians, quartiles and the load. Every wait is bounded
# (5 s; a launch not seen by then counts as "NA").
#
# Needs: Xvfb, xwininfo, dbus-daemon, and the system's python3 with the
# python3-dbus and python3-gi packages for the stand-in (bench/fake_logind.py).
set -euo pipefail

app=build/src/perchlight
runs=5
paired=0
while [[ $# -gt 0 ]]; do
  case "$1" in
    --app) app="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --paired) paired="$2"; shift 2 ;;
    *) echo "usage: $0 [--app PATH] [--runs N] [--paired N]" >&2; exit 2 ;;
  esac
done
[[ -x "$app" ]] || { echo "no app at $app (build it first)" >&2; exit 1; }
command -v dbus-daemon >/dev/null || { echo "dbus-daemon is missing" >&2; exit 1; }

here="$(dirname "$0")"
source "$here/desktop_session.sh"
session_start

# Milliseconds from start to the corner shown, for one launch (of the app
# unless another program is named).
launch_once() {
  session_write_settings media
  local start shown
  start=$(date +%s.%N)
  session_start_app "${1:-$app}"
  shown=$(session_wait_for_corner)
  kill "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
  [[ -n "$shown" ]] || { echo "NA"; return; }
  awk -v a="$start" -v b="$shown" 'BEGIN {printf "%.0f\n", (b - a) * 1000}'
}

if [[ "$paired" -gt 0 ]]; then
  g++ -O2 -std=c++20 -fPIC "$here/plain_window.cpp" -o "$work/plain_window" \
    $(pkg-config --cflags --libs Qt6Widgets) || exit 1
  command -v openbox >/dev/null && { openbox >/dev/null 2>&1 & session_track $!; sleep 1; }
  for _ in $(seq "$paired"); do
    plain=$(launch_once "$work/plain_window"); sleep 0.3
    ours=$(launch_once); sleep 0.3
    echo "plain $plain app $ours load $(cut -d' ' -f1 /proc/loadavg)"
  done | tee "$work/pairs"
  awk '$2 != "NA" && $4 != "NA" {print $2, $4, $4 / $2, $6}' "$work/pairs" | sort -n -k3 | awk '
    { plain[NR] = $1; ours[NR] = $2; ratio[NR] = $3; load[NR] = $4 }
    function q(a, n, f,   s, i, j, t) {  # the f-quantile of a[1..n]
      for (i = 1; i <= n; i++) s[i] = a[i]
      for (i = 2; i <= n; i++) for (j = i; j > 1 && s[j - 1] > s[j]; j--) { t = s[j]; s[j] = s[j - 1]; s[j - 1] = t }
      return s[int((n - 1) * f + 1.5)]
    }
    END {
      printf "%d pairs, load %.1f-%.1f\n", NR, q(load, NR, 0), q(load, NR, 1)
      printf "plain window: median %d ms (quartiles %d-%d)\n", q(plain, NR, .5), q(plain, NR, .25), q(plain, NR, .75)
      printf "app:          median %d ms (quartiles %d-%d)\n", q(ours, NR, .5), q(ours, NR, .25), q(ours, NR, .75)
      printf "ratio:        median %.2f (quartiles %.2f-%.2f)\n", q(ratio, NR, .5), q(ratio, NR, .25), q(ratio, NR, .75)
    }'
  exit 0
fi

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
