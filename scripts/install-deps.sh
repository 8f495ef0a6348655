#!/usr/bin/env bash
# Installs the Debian 12 packages that building, testing and running need, if any is missing.
# Runs as root, or through sudo for a normal user.
set -euo pipefail

packages=(
  g++ cmake ninja-build libgtest-dev libgmock-dev nlohmann-json3-dev
  qt6-base-dev libgl-dev qt6-translations-l10n
  fonts-dejavu-core fonts-liberation
  dosfstools mtools e2fsprogs zlib1g-dev fusefat
  g++-mingw-w64-x86-64-posix googletest wine wine64 libz-mingw-w64-dev wixl msitools
  xvfb xauth xdotool x11-utils imagemagick openbox
  nbdkit libnbd-bin fuse3
  dpkg-dev librsvg2-bin groff-base
  lintian desktop-file-utils appstream shared-mime-info debootstrap
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -ne 0 ] && as_root=(sudo)
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y --no-install-recommends "${missing[@]}"
