#!/bin/sh
# The program's own arguments, answered without a display and without the
# app's library; a display the app cannot use ends in one line and status 1,
# never Qt's abort.
set -u
entry="$1"
status=0
fail() { echo "$1"; status=1; }
quiet() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@"; }

out=$(quiet "$entry" --version); code=$?
[ "$code" -eq 0 ] || fail "--version exited $code"
case "$out" in "Perchlight "[0-9]*.[0-9]*) ;; *) fail "--version printed: $out" ;; esac
[ "$(printf '%s\n' "$out" | wc -l)" -eq 1 ] || fail "--version printed more than one line"

out=$(quiet "$entry" --help); code=$?
[ "$code" -eq 0 ] || fail "--help exited $code"
case "$out" in "Usage: perchlight"*"--version"*) ;; *) fail "--help printed: $out" ;; esac

# The autostart entry's own argument is taken off before the others are read.
out=$(quiet "$entry" --login-start --version); code=$?
[ "$code" -eq 0 ] || fail "--login-start --version exited $code"
case "$out" in "Perchlight "[0-9]*) ;; *) fail "--login-start --version printed: $out" ;; esac

# Neither loads the app's library: with it moved away they still answer.
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cp "$entry" "$folder/perchlight"
quiet "$folder/perchlight" --version >/dev/null || fail "--version needed the app's library"
out=$(quiet "$folder/perchlight" 2>&1); code=$?
[ "$code" -eq 1 ] || fail "without its library the program exited $code"
case "$out" in *"cannot load"*) ;; *) fail "without its library the program said: $out" ;; esac

# No display at all, and Wayland asked for where Qt cannot speak it.
out=$(quiet "$entry" 2>&1); code=$?
[ "$code" -eq 1 ] || fail "without a display the program exited $code"
[ "$(printf '%s\n' "$out" | wc -l)" -eq 1 ] || fail "without a display: $out"
if ! ls /usr/lib/*/qt6/plugins/platforms/*qwayland* >/dev/null 2>&1; then
  out=$(env -u DISPLAY QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=wayland-perchlight-none "$entry" 2>&1); code=$?
  [ "$code" -eq 1 ] || fail "Wayland without its plugin exited $code"
  case "$out" in "Perchlight can"*"display"*) ;; *) fail "Wayland without its plugin said: $out" ;; esac
  [ "$(printf '%s\n' "$out" | wc -l)" -eq 1 ] || fail "Wayland without its plugin printed more than one line"
fi
exit $status
