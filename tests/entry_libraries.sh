#!/bin/sh
# The status-line mode starts every few hundred milliseconds: its entry must
# load no shared library beyond the C library (no C++ runtime, no ICU, no Qt),
# which the app library loads only to start the app. A sanitizer build (the
# second argument names its sanitizers, e.g. address,undefined or thread)
# also loads their runtimes, and only those.
set -eu
entry="$1"
sanitizers="${2:-}"
needed=$(readelf -d "$entry" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
status=0
for library in $needed; do
  case "$library" in
    libc.so.*|libm.so.*|libdl.so.*|ld-linux*) ;;
    libasan.so.*) case ",$sanitizers," in *,address,*) ;; *) echo "the entry loads $library"; status=1 ;; esac ;;
    libubsan.so.*) case ",$sanitizers," in *,undefined,*) ;; *) echo "the entry loads $library"; status=1 ;; esac ;;
    libtsan.so.*) case ",$sanitizers," in *,thread,*) ;; *) echo "the entry loads $library"; status=1 ;; esac ;;
    *) echo "the entry loads $library"; status=1 ;;
  esac
done
exit $status
