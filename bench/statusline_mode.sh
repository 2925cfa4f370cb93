#!/usr/bin/env bash
# Cost of one `perchlight --claude-statusline` run, the command Claude Code
# starts every few hundred milliseconds while it works, beside a C++ program
# that does nothing. The input has rate limits, the account has no previous
# command and its cache was refreshed just now, the steady state between
# refreshes. Also times the same mode linked without the app's Qt part: what
# the entry costs once Qt is loaded only to start the app. Last, an account
# whose user had a status-line command of their own: the mode runs it, timed
# beside the same command run through `sh -c` directly. Each pair is timed
# side by side (runs taken in turn).
#
#   bench/statusline_mode.sh [build folder, default build] [runs, default 300]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
runs="${2:-300}"
perchlight="$build/src/perchlight"
[ -x "$perchlight" ] || { echo "no $perchlight: build the perchlight target first" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
CXX="${CXX:-g++}"

# Starts one or more programs (their command lines separated by "--") in
# turn, `runs` times each, with a file on standard input, and prints each
# one's median wall time of one start-to-exit in milliseconds, one a line.
# Taking them in turn measures them side by side: on a machine that others
# load, the load changes from second to second and would favour whichever
# ran in the quieter stretch.
cat > "$work/launcher.cpp" <<'CPP'
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
int main(int argc, char** argv) {
    const int runs = std::atoi(argv[1]);
    const char* input = argv[2];
    std::vector<std::vector<char*>> commands(1);
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) commands.emplace_back();
        else commands.back().push_back(argv[i]);
    }
    for (auto& command : commands) command.push_back(nullptr);
    std::vector<std::vector<double>> times(commands.size());
    for (int i = 0; i < runs; ++i) {
        for (std::size_t k = 0; k < commands.size(); ++k) {
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_addopen(&actions, 0, input, O_RDONLY, 0);
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
            const auto start = std::chrono::steady_clock::now();
            pid_t pid;
            if (posix_spawn(&pid, commands[k][0], &actions, nullptr, commands[k].data(), environ) != 0) return 1;
            int status = 0;
            waitpid(pid, &status, 0);
            times[k].push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            posix_spawn_file_actions_destroy(&actions);
        }
    }
    for (auto& t : times) {
        std::sort(t.begin(), t.end());
        std::printf("%.3f\n", t[t.size() / 2]);
    }
}
CPP
echo 'int main() { return 0; }' > "$work/nothing.cpp"
cat > "$work/qt_free_entry.cpp" <<'CPP'
#include "usage/claude_statusline_mode.h"
int main(int argc, char** argv) { return perchlight::runClaudeStatusLineMode(argc, argv); }
CPP
"$CXX" -O2 -o "$work/launcher" "$work/launcher.cpp"
"$CXX" -O2 -o "$work/nothing" "$work/nothing.cpp"
qt_free=""
if "$CXX" -std=c++20 -O2 -Isrc -o "$work/qt_free_entry" "$work/qt_free_entry.cpp" \
    "$build/src/usage/libperchlight_usage.a" "$build/src/platform/libperchlight_platform.a" \
    "$build/src/core/libperchlight_core.a" -lpthread 2>/dev/null; then
  qt_free="$work/qt_free_entry"
fi

# A connected account: a private bridge folder with its manifest, no
# previous command, and a refresh marker from just now.
id="3F2504E0-4F89-41D3-9A0C-0305E82C3301"
bridge="$work/AIUsage"
mkdir -m 700 "$bridge"
installed="$(printf '{"command":"x","type":"command"}' | base64 -w0)"
printf '{"account":{"directory":"%s/.claude","id":"%s","label":"Me","provider":"claude","usesDefaultConfiguration":true},"installed":"%s"}' \
  "$work" "$id" "$installed" > "$bridge/$id.bridge.json"
chmod 600 "$bridge/$id.bridge.json"
: > "$bridge/$id.refresh"
printf '{"model":{"id":"claude-opus"},"cost":{"total_cost_usd":0.42},"rate_limits":{"five_hour":{"used_percentage":42.9,"resets_at":4102444800},"seven_day":{"used_percentage":10}}}' > "$work/status.json"

line="$(PATH=/nonexistent "$perchlight" --claude-statusline "$id" "$bridge" < "$work/status.json")"
[ -n "$line" ] || { echo "the mode printed nothing; is it wired into the entry?" >&2; exit 1; }

touch "$bridge/$id.refresh"
{ read -r nothing_ms; read -r mode_ms; } < <(PATH=/nonexistent "$work/launcher" "$runs" "$work/status.json" \
  "$work/nothing" -- "$perchlight" --claude-statusline "$id" "$bridge")
echo "status line printed:        $line"
echo "do-nothing program:         $nothing_ms ms (median of $runs)"
echo "perchlight status-line run: $mode_ms ms (median of $runs)"
awk -v a="$mode_ms" -v b="$nothing_ms" 'BEGIN { printf "ratio:                      %.2fx (goal: within 1.5x)\n", a / b }'
if [ -n "$qt_free" ]; then
  touch "$bridge/$id.refresh"
  free_ms="$(PATH=/nonexistent "$work/launcher" "$runs" "$work/status.json" "$qt_free" --claude-statusline "$id" "$bridge")"
  echo "same mode without Qt linked: $free_ms ms (median of $runs)"
  awk -v a="$free_ms" -v b="$nothing_ms" 'BEGIN { printf "ratio without Qt:           %.2fx\n", a / b }'
fi

# The user's own command, as status-line commands go: it reads the input
# through a tool and prints a line.
previous_command='input=$(cat); printf "%s\n" "${input%%,*}"'
previous_id="9C1E5F0A-2B7D-4E3A-8F61-0D4C2A7B9E15"
previous_entry="$(printf '{"command":"%s","type":"command"}' "$(sed 's/[\\"]/\\&/g' <<<"$previous_command")" | base64 -w0)"
printf '{"account":{"directory":"%s/.claude","id":"%s","label":"Mine","provider":"claude","usesDefaultConfiguration":true},"installed":"%s","previous":"%s"}' \
  "$work" "$previous_id" "$installed" "$previous_entry" > "$bridge/$previous_id.bridge.json"
chmod 600 "$bridge/$previous_id.bridge.json"
: > "$bridge/$previous_id.refresh"
previous_line="$(PATH=/usr/bin:/bin "$perchlight" --claude-statusline "$previous_id" "$bridge" < "$work/status.json")"
[ -n "$previous_line" ] || { echo "the mode printed nothing for the previous command" >&2; exit 1; }
touch "$bridge/$previous_id.refresh"
{ read -r direct_ms; read -r through_ms; } < <(PATH=/usr/bin:/bin "$work/launcher" "$runs" "$work/status.json" \
  /bin/sh -c "$previous_command" -- "$perchlight" --claude-statusline "$previous_id" "$bridge")
echo "previous command printed:   $previous_line"
echo "previous command, sh -c:    $direct_ms ms (median of $runs)"
echo "previous command, the mode: $through_ms ms (median of $runs)"
awk -v a="$through_ms" -v b="$direct_ms" 'BEGIN { printf "ratio:                      %.2fx (goal: within 1.5x)\n", a / b }'
