#!/bin/sh
# The status-line mode starts every few hundred milliseconds: its entry must
# load no shared library beyond the C library (no C++ runtime, no ICU, no Qt),
# which the app library loads only to start the app.
set -eu
entry="$1"
needed=$(readelf -d "$entry" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
status=0
for library in $needed; do
  case "$library" in
    libc.so.*|libm.so.*|libdl.so.*|ld-linux*) ;;
    *) echo "the entry loads $library"; status=1 ;;
  esac
done
exit $status
