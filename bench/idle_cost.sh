#!/usr/bin/env bash
# What the app costs while it sits still: starts the built app on a private
# X server (Xvfb) with a fresh settings folder, measures the time from start
# to the corner panel being mapped, waits for it to settle, then prints the
# CPU seconds, context switches and resident memory over a window.
#
#   bench/idle_cost.sh [--app build/src/perchlight] [--window 60] [--settle 5]
#                      [--cards media,pomodoro]
#
# --cards enables exactly those cards (the first one selected); without it
# the first-launch cards apply (Media and Pomodoro, Media shown).
#
# Needs: Xvfb (package xvfb) and xwininfo (x11-utils); trayer is used for a
# tray when present, so the settings window stays closed as on a desktop.
set -euo pipefail

app=build/src/perchlight
window=60
settle=5
cards=""
while [[ $# -gt 0 ]]; do
  case "$1" in
    --app) app="$2"; shift 2 ;;
    --window) window="$2"; shift 2 ;;
    --settle) settle="$2"; shift 2 ;;
    --cards) cards="$2"; shift 2 ;;
    *) echo "usage: $0 [--app PATH] [--window SECONDS] [--settle SECONDS] [--cards a,b]" >&2; exit 2 ;;
  esac
done
[[ -x "$app" ]] || { echo "no app at $app (build it first)" >&2; exit 1; }

source "$(dirname "$0")/desktop_session.sh"
session_start
session_write_settings "$cards"

start=$(date +%s.%N)
session_start_app "$app"
shown=$(session_wait_for_corner)

sleep "$settle"
session_app_alive

ticks=$(getconf CLK_TCK)
children_ticks() {
  local sum=0
  for child in $(children "$1"); do
    [[ -r /proc/$child/stat ]] && sum=$((sum + $(cpu_ticks "$child")))
  done
  echo "$sum"
}

cpu0=$(cpu_ticks "$app_pid"); switches "$app_pid" >"$work/switches0"; child0=$(children_ticks "$app_pid")
sleep "$window"
kill -0 "$app_pid" 2>/dev/null || { echo "the app exited during the window:"; cat "$work/app.log"; exit 1; }
cpu1=$(cpu_ticks "$app_pid"); switches "$app_pid" >"$work/switches1"; child1=$(children_ticks "$app_pid")
read -r vol invol < <(switch_delta "$work/switches0" "$work/switches1")
rss=$(awk '/^VmRSS/ {print $2}' "/proc/$app_pid/status")
threads=$(awk '/^Threads/ {print $2}' "/proc/$app_pid/status")

awk -v c="$((cpu1 - cpu0))" -v k="$((child1 - child0))" -v t="$ticks" -v w="$window" \
    -v vol="$vol" -v invol="$invol" -v rss="$rss" -v threads="$threads" \
    -v start="$start" -v shown="$shown" -v tray="$tray" -v bus="$bus" -v cards="${cards:-first-launch (media, pomodoro)}" -v kids="$(children "$app_pid" | wc -l)" 'BEGIN {
  printf "cards:                   %s\n", cards
  printf "tray:                    %s\n", tray
  printf "session bus:             %s\n", bus
  if (shown != "") printf "start to corner shown:   %.0f ms\n", (shown - start) * 1000
  else printf "start to corner shown:   not seen within 5 s\n"
  printf "window:                  %d s (after %s)\n", w, "settling"
  printf "app CPU:                 %.2f s (%.3f %% of one core)\n", c / t, 100 * c / t / w
  printf "child processes:         %d, CPU %.2f s\n", kids, k / t
  printf "context switches:        %d voluntary, %d involuntary (%.2f per second, all threads)\n", vol, invol, (vol + invol) / w
  printf "resident memory:         %.1f MB, %d threads\n", rss / 1024, threads
}'
