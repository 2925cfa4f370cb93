# Sourced by scripts/run and scripts/test: installs the Debian packages the
# build needs, once; a machine that has them all asks apt nothing.
PERCHLIGHT_PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6dbus6
  nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev
  libevdev-dev libical-dev libicu-dev libx11-dev libxi-dev libxfixes-dev libxcb1-dev libxcb-shape0-dev
  dbus dbus-daemon dbus-x11 xvfb xauth
  desktop-file-utils appstream
  todoman ccache
  libecal2.0-dev libedataserver1.2-dev evolution-data-server
  khal
  at-spi2-core python3-pyatspi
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

perchlight_configure() {
  local build_dir="$1"; shift
  if [ ! -f "$build_dir/build.ninja" ]; then
    cmake -S . -B "$build_dir" -G Ninja "$@"
  fi
}
