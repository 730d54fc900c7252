#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need.
# Fast when everything is there already: apt is only asked when a package is missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6svg6-dev qt6-l10n-tools
  libzip-dev zlib1g-dev libmpg123-dev
  libbenchmark-dev
  zip unzip lame mpg123 hyperfine python3
  fonts-noto-cjk fonts-dejavu-core
  xvfb xauth openbox xdotool
  tzdata time ccache
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
