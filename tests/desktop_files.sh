#!/bin/sh
# The desktop entry and the AppStream metadata as the desktops' own
# validators read them; skipped (77) where neither validator is installed.
set -eu
desktop="$1"
metainfo="$2"
ran=0
status=0
if command -v desktop-file-validate >/dev/null 2>&1; then
  ran=1
  desktop-file-validate "$desktop" || status=1
fi
if command -v appstreamcli >/dev/null 2>&1; then
  ran=1
  appstreamcli validate --no-net --explain "$metainfo" || status=1
fi
[ "$ran" -eq 1 ] || { echo "no validator installed (desktop-file-utils, appstream)"; exit 77; }
exit $status
