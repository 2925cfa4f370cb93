#!/bin/sh
# Installs the build into a throwaway prefix and runs every program from
# there, in an environment that names nothing of the build: the program
# answers --version without a display, finds its library in the private
# folder (without a display it then stops at the one-line message), the
# music adapter starts on a bus of its own with no player; every installed
# program and library finds each library it needs (no "not found", no
# RUNPATH but beside itself); and the desktop files, icons, adapter and
# desktop calendars' module are where launchers and the app look.
#   installed_tree.sh BUILD APP_ID [PACKAGE.deb]
# The Debian package's unpacked contents are run and checked the same way:
# the package given, or else one made from the build with CPack as the
# `package` target makes it (some 10 s); PERCHLIGHT_SKIP_PACKAGE=1 skips it.
set -eu
build=$(cd "$1" && pwd)
app_id="$2"
package="${3:-}"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix="$scratch/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
status=0
fail() { echo "$1"; status=1; }

# The environment a user's launcher gives: no library or plugin path, nothing
# that points into the build or the checkout.
clean_env() { env -i PATH=/usr/bin:/bin HOME="$scratch" XDG_RUNTIME_DIR="$scratch" LANG=C.UTF-8 "$@"; }

# A session bus with nothing on it: no player, nothing it starts on demand.
cat >"$scratch/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:dir=$scratch</listen><auth>EXTERNAL</auth>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy>
</busconfig>
CONF

is_elf() { [ "$(head -c 4 "$1" | od -An -tx1 | tr -d ' \n')" = 7f454c46 ]; }

# Runs the programs of an installed tree at `root` (a prefix) and checks
# every program and library in it.
check_tree() {
  root="$1"
  what="$2"
  version=$(clean_env "$root/bin/perchlight" --version) || fail "$what: --version failed"
  case "$version" in "Perchlight "[0-9]*) ;; *) fail "$what: --version printed: $version" ;; esac

  # The library loads (else "cannot load"), then the app finds no display.
  set +e
  message=$(clean_env "$root/bin/perchlight" 2>&1)
  code=$?
  set -e
  [ "$code" -eq 1 ] || fail "$what: without a display the program exited $code: $message"
  case "$message" in *"needs a graphical session"*) ;; *) fail "$what: the program said: $message" ;; esac

  # The adapter's stream starts with the list of players (none here); a
  # library it cannot load ends it at once with status 127 instead.
  adapter="$root/lib/perchlight/perchlight-nowplaying"
  set +e
  first=$(clean_env dbus-run-session --config-file="$scratch/bus.conf" -- timeout 10 "$adapter" stream 2>"$scratch/adapter.err" |
          head -n 1)
  set -e
  case "$first" in
    "{"*|"["*) ;;
    *) fail "$what: the music adapter did not start on a bus without players: $(head -c 400 "$scratch/adapter.err")" ;;
  esac

  # Every program and library finds what it links from the tree alone.
  find "$root" -type f | sort | while read -r file; do
    is_elf "$file" || continue
    name=${file#"$root"/}
    missing=$(clean_env ldd "$file" 2>&1 | grep "not found" || true)
    [ -z "$missing" ] || { echo "$what: $name: $missing"; echo x >>"$scratch/failed"; }
    paths=$(readelf -d "$file" | sed -n 's/.*(R\(UN\)\{0,1\}PATH).*\[\(.*\)\]/\2/p' | tr ':' ' ')
    for path in $paths; do
      case "$path" in
        '$ORIGIN'|'$ORIGIN/'*) ;;
        *) echo "$what: $name looks for libraries in $path"; echo x >>"$scratch/failed" ;;
      esac
    done
  done
  if [ -f "$scratch/failed" ]; then
    status=1
    rm -f "$scratch/failed"
  fi
}

check_tree "$prefix" "installed"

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
# The music adapter needs neither the app's windows' libraries nor its
# calendar code.
case " $(needs "$prefix/lib/perchlight/perchlight-nowplaying" | tr '\n' ' ')" in
  *" libQt6Widgets"*|*" libX11"*|*" libical"*|*" libperchlight-"*) fail "the music adapter loads libraries it does not use" ;;
esac

if [ -z "$package" ] && [ -z "${PERCHLIGHT_SKIP_PACKAGE:-}" ]; then
  cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/cpack" >"$scratch/cpack.log" 2>&1 ||
    fail "the Debian package was not made: $(tail -n 5 "$scratch/cpack.log")"
  package=$(ls "$scratch"/cpack/*.deb 2>/dev/null | head -n 1)
fi
if [ -n "$package" ]; then
  dpkg-deb -x "$package" "$scratch/package"
  check_tree "$scratch/package/usr" "$(basename "$package")"
fi
exit $status
