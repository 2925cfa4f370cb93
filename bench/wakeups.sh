#!/usr/bin/env bash
# Wake-ups a second of the built app and its Now Playing adapter together
# (context switches of all their threads) and the CPU they take, on a
# throwaway desktop with the media card shown and the corner expanded: at
# rest with no player, with a playing player and with a paused one. Run it
# before and after a change.
#
#   bench/wakeups.sh [--app build/src/perchlight] [--window 20] [--settle 4]
#                    [--stream] [--threads] [--card pomodoro|timer|agents]
#
# --card shows the Pomodoro or Timer card instead and measures it at rest and
# running (started by a click on its start button; needs xdotool). --card
# agents shows the Agents card connected to a small stand-in Kestrix session
# (bench/kestrix_server.py, needs python3) with one agent, measured idle,
# working (the edge light moving) and blocked (the edge lit, still).
# The player plays a two-minute 440 Hz tone file, as music plays from a file.
# --stream plays the tone as an endless stream instead: its length grows as it
# plays, so the player announces new metadata every second. --threads adds
# the wake-ups a second of each thread.
#
# Needs: Xvfb, xwininfo, dbus-daemon; for the player phases mpv with its
# MPRIS script (packages mpv, mpv-mpris), playerctl and python3; without them
# only the rest phase is measured.
set -euo pipefail

app=build/src/perchlight
window=20
settle=4
stream=false
threads=false
card=media
while [[ $# -gt 0 ]]; do
  case "$1" in
    --app) app="$2"; shift 2 ;;
    --window) window="$2"; shift 2 ;;
    --settle) settle="$2"; shift 2 ;;
    --stream) stream=true; shift ;;
    --threads) threads=true; shift ;;
    --card) card="$2"; shift 2 ;;
    *) echo "usage: $0 [--app PATH] [--window SECONDS] [--settle SECONDS] [--stream] [--threads] [--card NAME]" >&2
       exit 2 ;;
  esac
done
[[ -x "$app" ]] || { echo "no app at $app (build it first)" >&2; exit 1; }

source "$(dirname "$0")/desktop_session.sh"
session_start
session_write_settings "$card"
if [[ $card == agents ]]; then
  # The app's default local session socket, under the session's home.
  echo idle >"$work/agent-state"
  python3 "$(dirname "$0")/kestrix_server.py" "$work/.config/kestrix/kestrix.sock" "$work/agent-state" &
  session_track $!
  for _ in $(seq 100); do [[ -S $work/.config/kestrix/kestrix.sock ]] && break; sleep 0.05; done
fi
session_start_app "$app"
[[ -n "$(session_wait_for_corner)" ]] || echo "warning: the corner was not seen within 5 s" >&2

# Prints the wake-ups a second of the app's process tree over the window.
measure() {
  sleep "$settle"
  session_app_alive
  local tree
  tree=$(process_tree "$app_pid")
  # shellcheck disable=SC2086
  switches $tree >"$work/before"
  local ticks_before=0 pid
  for pid in $tree; do ticks_before=$((ticks_before + $(cpu_ticks "$pid"))); done
  sleep "$window"
  session_app_alive
  local ticks_after=0
  for pid in $tree; do ticks_after=$((ticks_after + $(cpu_ticks "$pid"))); done
  tree=$(process_tree "$app_pid")
  # shellcheck disable=SC2086
  switches $tree >"$work/after"
  local voluntary involuntary
  read -r voluntary involuntary < <(switch_delta "$work/before" "$work/after")
  # CPU: user and system time of the processes seen at the start, in % of one core.
  awk -v v="$voluntary" -v n="$involuntary" -v w="$window" -v p="$(wc -w <<<"$tree")" \
    -v t="$((ticks_after - ticks_before))" -v hz="$(getconf CLK_TCK)" \
    'BEGIN {printf "%6.2f a second (%d voluntary, %d involuntary; %d processes), %.2f %% of a core\n", (v + n) / w, v, n, p, 100 * t / hz / w}'
  if $threads; then
    # shellcheck disable=SC2086
    thread_delta "$work/before" "$work/after" $tree | sort -k1,1nr |
      awk -v w="$window" '$1 > 0 {printf "  %8.2f  %s\n", $1 / w, $2}'
  fi
}

if [[ $card == agents ]]; then
  # The service polls every 2 seconds: the settle time lets a new state show.
  printf 'agent idle:           %s\n' "$(measure)"
  echo working >"$work/agent-state"
  printf 'agent working:        %s\n' "$(measure)"
  echo blocked >"$work/agent-state"
  printf 'agent blocked:        %s\n' "$(measure)"
  exit 0
fi

printf 'at rest, no player:   %s\n' "$(measure)"

if [[ $card != media ]]; then
  command -v xdotool >/dev/null || { echo "running:              not measured (needs xdotool)"; exit 0; }
  # The start button of the Pomodoro and Timer cards in the right-hand
  # straight corner of the 1920 x 1080 screen.
  xdotool mousemove 1788 1059 click 1 mousemove 200 200
  printf 'running:              %s\n' "$(measure)"
  exit 0
fi

mpris=/etc/mpv/scripts/mpris.so
if ! command -v mpv >/dev/null || [[ ! -f $mpris ]] || ! command -v playerctl >/dev/null ||
   ! command -v python3 >/dev/null; then
  echo "playing, paused:      not measured (needs mpv, mpv-mpris, playerctl and python3)"
  exit 0
fi
if $stream; then
  source_url="av://lavfi:sine=frequency=440:duration=600"
else
  source_url="$work/tone.wav"
  python3 - "$source_url" <<'PY'
import math, struct, sys, wave
rate = 8000
with wave.open(sys.argv[1], "wb") as out:
    out.setnchannels(1)
    out.setsampwidth(2)
    out.setframerate(rate)
    period = [struct.pack("<h", int(8000 * math.sin(2 * math.pi * 440 * i / rate))) for i in range(rate // 40)]
    out.writeframes(b"".join(period) * (40 * 120))
PY
fi
mpv --no-config --script="$mpris" --no-video --ao=null --loop=inf --force-media-title="Bench Tone" \
  "$source_url" >/dev/null 2>&1 &
session_track $!
for _ in $(seq 100); do playerctl -p mpv status >/dev/null 2>&1 && break; sleep 0.1; done
printf 'playing:              %s\n' "$(measure)"
playerctl -p mpv pause
printf 'paused:               %s\n' "$(measure)"
