#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need.
# Fast when everything is there already: apt is only asked when a package is missing.
# Every name below must be a real package, never a virtual one (dpkg never reports a
# virtual package as installed, so apt would be asked again on every run).
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-l10n-tools qt6-translations-l10n
  libzip-dev zlib1g-dev libmpg123-dev
  # 7z and RAR missions are read with libarchive, readme code pages found by uchardet;
  # bsdtar writes the 7z fixtures of the tests.
  libarchive-dev libuchardet-dev libarchive-tools
  libbenchmark-dev
  zip unzip lame mpg123 hyperfine python3
  fonts-noto-cjk fonts-dejavu-core
  xvfb xauth openbox xdotool
  tzdata time ccache clang-format
  # The real Wine starts a stand-in game built with the MinGW cross compiler; the test's
  # Russian row compiles a locale of its own from locales' sources.
  wine gcc-mingw-w64-x86-64 locales
)

missing_packages() {
  local p
  for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      echo "$p"
    fi
  done
}

mapfile -t missing < <(missing_packages)

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  mapfile -t still < <(missing_packages)
  if [ ${#still[@]} -gt 0 ]; then
    echo "$0: apt did not install: ${still[*]} (a virtual package name? name the real package)" >&2
    exit 1
  fi
fi
