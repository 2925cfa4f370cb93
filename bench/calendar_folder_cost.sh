#!/usr/bin/env bash
# The calendar folder's cost in the running app, on the large folder of
# bench_calendarstore_folder_at_scale (5,000 events over 3 calendars, 2,000
# to-dos over 5 lists, each file with its client's VTIMEZONE block). For the
# Calendar card (the 3 calendars chosen, 7 days) and the Reminders card:
#   - start to the store's first read answered: the store watches a
#     collection's folder right after a read succeeded, so the moment the
#     collection's inode shows in the app's inotify watches (/proc/PID/fdinfo)
#     is the moment its answer is posted to the card;
#   - CPU at rest over a window after that (the cards refresh every minute);
#   - CPU per changed file: one event file of a chosen calendar rewritten
#     every 3 seconds, 10 times, less what the same time at rest costs.
#
#   bench/calendar_folder_cost.sh [--app build/src/perchlight]
#       [--bench build/bench/bench_calendarstore_folder_at_scale] [--runs 3] [--window 120]
#       [--items 7000] [--cards calendar,reminders]
#
# --items sets the folder's size (events and to-dos together, in the
# benchmark's proportions).
#
# Needs what bench/idle_cost.sh needs, and the benchmarks built
# (-DPERCHLIGHT_BUILD_BENCH=ON) to write the folder.
set -euo pipefail

app=build/src/perchlight
bench=build/bench/bench_calendarstore_folder_at_scale
runs=3
window=120
items=7000
cards=calendar,reminders
while [[ $# -gt 0 ]]; do
  case "$1" in
    --app) app="$2"; shift 2 ;;
    --bench) bench="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --window) window="$2"; shift 2 ;;
    --items) items="$2"; shift 2 ;;
    --cards) cards="$2"; shift 2 ;;
    *) echo "usage: $0 [--app PATH] [--bench PATH] [--runs N] [--window SECONDS] [--items N] [--cards LIST]" >&2; exit 2 ;;
  esac
done
[[ -x "$app" ]] || { echo "no app at $app (build it first)" >&2; exit 1; }
[[ -x "$bench" ]] || { echo "no benchmark at $bench (configure with -DPERCHLIGHT_BUILD_BENCH=ON)" >&2; exit 1; }

source "$(dirname "$0")/desktop_session.sh"
session_start

folder="$work/calendars"
PERCHLIGHT_SCALE_ITEMS="$items" PERCHLIGHT_SCALE_FOLDER="$folder" "$bench" --benchmark_filter="^coldRead/$items/" \
  --benchmark_min_time=0.01 >/dev/null
[[ -d "$folder/account/work" ]] || { echo "the benchmark wrote no folder at $folder" >&2; exit 1; }

# The card's settings: the folder store, the large folder, the 3 calendars.
write_settings() {
  session_write_settings "$1"
  local conf="$work/config/Perchlight/Perchlight.conf" q='\\\"'
  printf 'calendarStore="\\"folder\\""\ncalendarFolder="\\"%s\\""\n' "$folder" >>"$conf"
  printf 'calendar="\\"{%scalendarIDs%s:[%saccount/work%s,%saccount/family%s,%saccount/office%s],%slookAhead%s:7,%sshowAllDay%s:true,%ssmartMeetingLinks%s:false}\\""\n' \
    "$q" "$q" "$q" "$q" "$q" "$q" "$q" "$q" "$q" "$q" "$q" "$q" "$q" "$q" >>"$conf"
}

# Waits up to 180 s (a cold read of a large folder on a busy machine) for the
# app to watch the folder with this inode; prints when.
wait_for_watch() {
  local inode
  inode=$(printf 'ino:%x ' "$(stat -c %i "$1")")
  for _ in $(seq 18000); do
    if cat /proc/"$app_pid"/fdinfo/* 2>/dev/null | grep -q "$inode"; then
      date +%s.%N
      return 0
    fi
    sleep 0.01
  done
}

ticks=$(getconf CLK_TCK)
# Each thread of the app with its CPU ticks so far, one "name ticks" a line.
thread_ticks() {
  for t in /proc/"$app_pid"/task/*; do
    printf '%s %s\n' "$(tr ' ' _ <"$t/comm")" "$(awk '{print $14 + $15}' "$t/stat")"
  done
}
IFS=, read -ra card_list <<<"$cards"
for card in "${card_list[@]}"; do
  case "$card" in
    calendar) collection="$folder/account/work" ;;
    reminders) collection="$folder/account/list-0" ;;
  esac
  times=()
  for run in $(seq "$runs"); do
    write_settings "$card"
    start=$(date +%s.%N)
    session_start_app "$app"
    read_at=$(wait_for_watch "$collection")
    [[ -n "$read_at" ]] || { echo "$card: no read answered within 180 s"; cat "$work/app.log"; exit 1; }
    times+=("$(awk -v a="$start" -v b="$read_at" 'BEGIN {printf "%.0f", (b - a) * 1000}')")
    if [[ "$run" == "$runs" ]]; then
      sleep 5
      session_app_alive
      cpu0=$(cpu_ticks "$app_pid")
      sleep "$window"
      session_app_alive
      cpu1=$(cpu_ticks "$app_pid")
      rss=$(awk '/^VmRSS/ {print $2}' "/proc/$app_pid/status")
      # Ten rewrites of one file of the shown collection, 3 s apart (past
      # the 250 ms the cards wait to gather notices).
      changed=$(find "$collection" -maxdepth 1 -name '*.ics' -print -quit)
      threads2=$(thread_ticks)
      cpu2=$(cpu_ticks "$app_pid")
      t2=$(date +%s.%N)
      for n in $(seq 10); do
        sed -i "s/^SUMMARY:\(.*\)\r\$/SUMMARY:\1 ($n)\r/" "$changed"
        sleep 3
      done
      t3=$(date +%s.%N)
      session_app_alive
      cpu3=$(cpu_ticks "$app_pid")
      threads3=$(thread_ticks)
    fi
    kill "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
  done
  printf '%-9s start to first read answered: %s ms\n' "$card" "${times[*]}"
  awk -v c="$((cpu1 - cpu0))" -v t="$ticks" -v w="$window" -v rss="$rss" -v card="$card" 'BEGIN {
    printf "%-9s at rest over %d s: %.2f s of CPU (%.3f %% of one core), %.1f MB resident\n", card, w, c / t, 100 * c / t / w, rss / 1024
  }'
  awk -v c="$((cpu3 - cpu2))" -v r="$((cpu1 - cpu0))" -v t="$ticks" -v w="$window" -v a="$t2" -v b="$t3" -v card="$card" 'BEGIN {
    rest = r / w * (b - a)
    printf "%-9s one changed file: %.0f ms of CPU (%.2f s over %.0f s, less %.2f s at rest, / 10)\n", card, 1000 * (c - rest) / t / 10, c / t, b - a, rest / t
  }'
  # Where the changes' CPU went, by thread: the store's queue reads the
  # folder, the main thread rebuilds the agenda and draws.
  awk -v t="$ticks" 'NR == FNR { before[$1] += $2; next } { after[$1] += $2 }
    END { for (n in after) if (after[n] - before[n] > 0) printf "  %-20s %.0f ms over the 10 changes\n", n, 1000 * (after[n] - before[n]) / t }' \
    <(printf '%s\n' "$threads2") <(printf '%s\n' "$threads3")
done
