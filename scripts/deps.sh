#!/usr/bin/env bash
# The Debian packages the build, the tests and packaging need. Run on its own
# (`scripts/deps.sh`) it installs the missing ones with apt; scripts/run and
# scripts/test source it and do the same first. A machine that has them all
# asks apt nothing.
PERCHLIGHT_PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6dbus6
  nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev
  libevdev-dev libical-dev libicu-dev libx11-dev libxi-dev libxfixes-dev libxcb1-dev libxcb-shape0-dev
  dbus dbus-daemon dbus-x11 xvfb xauth x11-utils
  openbox  # a window manager that starts with the app (tests/corner_with_window_manager.sh)
  desktop-file-utils appstream
  file dpkg-dev  # the Debian package: CPack's generator runs file and dpkg-shlibdeps
  todoman ccache
  lld  # the linker (cmake/build_speed.cmake)
  python3  # scripts/compile_alone.py
  libecal2.0-dev libedataserver1.2-dev evolution-data-server
  khal
  at-spi2-core python3-pyatspi
  clang-format-14  # the code's format (.clang-format)
  fonts-dejavu-core fonts-noto-core fonts-cantarell  # the tests draw with each (tests/support/fonts)
)

perchlight_install_packages() {
  local missing=()
  for package in "${PERCHLIGHT_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Configures `build_dir` with the given CMake options (a preset of
# CMakePresets.json among them) the first time, and again whenever the options
# or the presets differ from the last run's (kept beside the tree), so a new
# -D option takes effect on an existing tree; otherwise CMake re-runs itself
# when a CMakeLists.txt changes.
perchlight_configure() {
  local build_dir="$1"; shift
  local options_file="$build_dir/perchlight-configure-options"
  local options
  options=$(printf '%s\n' "$@"; cksum < CMakePresets.json)
  if [ ! -f "$build_dir/build.ninja" ] || [ ! -f "$options_file" ] || [ "$(cat "$options_file")" != "$options" ]; then
    cmake -S . -B "$build_dir" -G Ninja "$@"
    printf '%s\n' "$options" > "$options_file"
  fi
}

if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then
  set -euo pipefail
  perchlight_install_packages
fi
