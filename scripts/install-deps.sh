#!/usr/bin/env bash
# Installs every Debian 12 package the build, the tests and the screenshot checks need.
# Runs apt only when something is missing, so the README commands stay fast on a ready machine.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 qt6-qpa-plugins libgl-dev
  libsimdjson-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-14 libclang-rt-14-dev
  xvfb xauth xdotool imagemagick openbox x11-utils
  fonts-dejavu-core fonts-wine
  qt6-gtk-platformtheme  # for looking at the windows under a dark desktop theme
  util-linux
  desktop-file-utils appstream libxml2-utils shared-mime-info file dpkg-dev man-db
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -q
"${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
