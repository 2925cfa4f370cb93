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
command -v Xvfb >/dev/null || { echo "Xvfb is missing (apt-get install xvfb)" >&2; exit 1; }
command -v xwininfo >/dev/null || { echo "xwininfo is missing (apt-get install x11-utils)" >&2; exit 1; }

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A display number nobody uses.
display=90
while [[ -e /tmp/.X11-unix/X$display || -e /tmp/.X$display-lock ]]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=":$display"
for _ in $(seq 100); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.05; done

if command -v trayer >/dev/null; then
  trayer --edge top --align right --widthtype pixel --width 64 --height 24 >/dev/null 2>&1 &
  pids+=($!)
  sleep 0.5
  tray="trayer"
else
  tray="none (the settings window opens at launch)"
fi

# A private session bus, as a desktop has (tray, portal, notifications).
bus="none"
if command -v dbus-daemon >/dev/null; then
  bus_info=$(dbus-daemon --session --fork --print-address=1 --print-pid=1)
  bus_address=$(sed -n 1p <<<"$bus_info")
  bus_pid=$(sed -n 2p <<<"$bus_info")
  pids+=("$bus_pid")
  export DBUS_SESSION_BUS_ADDRESS="$bus_address"
  bus="private dbus-daemon"
else
  export DBUS_SESSION_BUS_ADDRESS=disabled:
fi

# A fresh user: settings in the temporary folder, first launch already done.
mkdir -p "$work/config/Perchlight"
printf '[General]\nhasLaunched=true\n' >"$work/config/Perchlight/Perchlight.conf"
if [[ -n "$cards" ]]; then
  # The settings file keeps each value as JSON text, and a record as a JSON
  # string of its JSON text, hence the layers of quoting.
  q='\\\"'
  list=""
  IFS=, read -ra names <<<"$cards"
  for name in "${names[@]}"; do list+="${list:+,}${q}${name}${q}"; done
  printf 'cornerApps="\\"{%senabled%s:[%s],%sselected%s:%s%s%s}\\""\n' \
    "$q" "$q" "$list" "$q" "$q" "$q" "${names[0]}" "$q" >>"$work/config/Perchlight/Perchlight.conf"
fi

now() { date +%s.%N; }
start=$(now)
HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work" \
  "$app" >"$work/app.log" 2>&1 &
app_pid=$!
pids+=($app_pid)

shown=""
for _ in $(seq 1000); do
  if xwininfo -name "Perchlight Corner" 2>/dev/null | grep -q "IsViewable"; then
    shown=$(now)
    break
  fi
  sleep 0.005
done

sleep "$settle"
kill -0 "$app_pid" 2>/dev/null || { echo "the app exited:"; cat "$work/app.log"; exit 1; }

ticks=$(getconf CLK_TCK)
# utime + stime of the whole process (all threads), in clock ticks.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# Per thread: "tid voluntary involuntary" (threads come and go, so the
# window's switches are counted per thread id).
switches() {
  for status in /proc/"$1"/task/*/status; do
    awk '/^Pid:/ {t = $2} /^voluntary_ctxt_switches/ {v = $2} /^nonvoluntary_ctxt_switches/ {n = $2}
         END {if (t != "") print t, v, n}' "$status" 2>/dev/null || true
  done
}
# Switches in the window: threads alive at both ends by difference, new ones in full.
switch_delta() {
  awk 'NR == FNR {v[$1] = $2; n[$1] = $3; next}
       {dv += $2 - (($1 in v) ? v[$1] : 0); dn += $3 - (($1 in n) ? n[$1] : 0)}
       END {print dv + 0, dn + 0}' "$1" "$2"
}
children() { cat /proc/"$1"/task/*/children 2>/dev/null | tr ' ' '\n' | grep -v '^$' || true; }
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
