#!/bin/sh
# Installs the build into a throwaway prefix and runs the program from there:
# it answers --version without a display, finds its library in the private
# folder (without a display it then stops at the one-line message), and the
# desktop files, icons, adapter and desktop calendars' module are where
# launchers and the app look.
set -eu
build="$1"
app_id="$2"
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
status=0
fail() { echo "$1"; status=1; }

version=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/perchlight" --version) || fail "--version failed"
case "$version" in "Perchlight "[0-9]*) ;; *) fail "--version printed: $version" ;; esac

# The library loads (else "cannot load"), then the app finds no display.
set +e
message=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/perchlight" 2>&1)
code=$?
set -e
[ "$code" -eq 1 ] || fail "without a display the installed program exited $code: $message"
case "$message" in *"needs a graphical session"*) ;; *) fail "installed program said: $message" ;; esac

for file in "lib/perchlight/libperchlight-app.so" "lib/perchlight/libperchlight-desktop-calendars.so" \
            "lib/perchlight/libperchlight-calendar-shared.so" \
            "share/applications/$app_id.desktop" "share/metainfo/$app_id.metainfo.xml" \
            "share/icons/hicolor/scalable/apps/$app_id.svg" "share/icons/hicolor/48x48/apps/$app_id.png" \
            "share/icons/hicolor/256x256/apps/$app_id.png"; do
  [ -f "$prefix/$file" ] || fail "not installed: $file"
done
# The desktop's calendar store's libraries come with its module, loaded when
# that store starts; the app library, loaded at every start, needs none of them.
needs() { readelf -d "$1" 2>/dev/null | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'; }
case " $(needs "$prefix/lib/perchlight/libperchlight-app.so" | tr '\n' ' ')" in
  *" libecal-"*|*" libedataserver-"*) fail "the app library loads the desktop calendar store's libraries" ;;
esac
# GIO (with GObject, libmount, libselinux...) is loaded only when a GNOME
# session's keybindings are read, not at every start.
case " $(needs "$prefix/lib/perchlight/libperchlight-app.so" | tr '\n' ' ')" in
  *" libgio-"*|*" libgobject-"*) fail "the app library loads GIO at the start" ;;
esac
case " $(needs "$prefix/lib/perchlight/libperchlight-desktop-calendars.so" | tr '\n' ' ')" in
  *" libecal-"*) ;;
  *) fail "the desktop calendars' module does not link libecal" ;;
esac
# One libical lock in the process: the lock's code is defined in the shared
# calendar library alone, which the app library and the module both load
# from beside them; the module carries no copy of it, nor of the app's
# windows (Qt Widgets, X11).
defines_lock() { nm -D --defined-only "$1" 2>/dev/null | grep -q ' _ZN10perchlight11LibicalLockC[12]Ev$'; }
holds_lock() { nm --defined-only "$1" 2>/dev/null | grep -q ' _ZN10perchlight11LibicalLockC[12]Ev$'; }
private="$prefix/lib/perchlight"
defines_lock "$private/libperchlight-calendar-shared.so" || fail "the shared calendar library does not export the libical lock"
for object in "$private/libperchlight-app.so" "$private/libperchlight-desktop-calendars.so"; do
  if defines_lock "$object" || holds_lock "$object"; then fail "$(basename "$object") has a libical lock of its own"; fi
  case " $(needs "$object" | tr '\n' ' ')" in
    *" libperchlight-calendar-shared.so "*) ;;
    *) fail "$(basename "$object") does not load the shared calendar library" ;;
  esac
  runpath=$(readelf -d "$object" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
  [ "$runpath" = '$ORIGIN' ] || fail "$(basename "$object") looks for its libraries in: $runpath"
done
case " $(needs "$private/libperchlight-desktop-calendars.so" | tr '\n' ' ')" in
  *" libQt6Widgets"*|*" libQt6Gui"*|*" libX11"*|*" libxcb"*) fail "the desktop calendars' module needs the app's window libraries" ;;
esac
[ -x "$prefix/lib/perchlight/perchlight-nowplaying" ] || fail "the adapter is not in the private folder"
# Nothing private in the launcher's folder.
extra=$(ls "$prefix/bin" | grep -vx perchlight || true)
[ -z "$extra" ] || fail "bin/ holds more than the program: $extra"
exit $status
