#!/usr/bin/env bash
# Makes the Windows Installer package of what a release holds:
#   make-msi.sh STAGE VERSION ICON OUTPUT
# STAGE is the unpacked release (vrx.exe, README.md, LICENSE, and vrek-tools.exe once the
# window is built for Windows); VERSION is numeric (MAJOR.MINOR[.BUILD]), as Windows Installer
# compares it. Every file of the stage must be one the package names.
set -euo pipefail
[ $# -eq 4 ] || { echo "usage: make-msi.sh STAGE VERSION ICON OUTPUT" >&2; exit 2; }
stage=$1 version=$2 icon=$3 output=$4
here=$(cd "$(dirname "$0")" && pwd)
source=$here/vrek-tools.wxs

fail() {
  echo "make-msi: $*" >&2
  exit 1
}
command -v wixl >/dev/null ||
  fail "wixl is missing: Debian's package wixl (scripts/install-deps.sh)"

# Windows Installer reads at most 255.255.65535; anything else installs as something else.
[[ $version =~ ^([0-9]+)\.([0-9]+)(\.([0-9]+))?$ ]] ||
  fail "version '$version' is not MAJOR.MINOR or MAJOR.MINOR.BUILD"
major=$((10#${BASH_REMATCH[1]})) minor=$((10#${BASH_REMATCH[2]}))
build=$((10#${BASH_REMATCH[4]:-0}))
((major <= 255 && minor <= 255 && build <= 65535)) ||
  fail "version '$version' is beyond 255.255.65535"

[ -d "$stage" ] || fail "no folder $stage"
named=$(sed -n 's/.*Source="\$(var\.Stage)\/\([^"]*\)".*/\1/p' "$source" | sort -u)
for file in "$stage"/*; do
  name=$(basename "$file")
  grep -qxF "$name" <<<"$named" ||
    fail "the release holds $name, which vrek-tools.wxs does not name"
done
window=no
[ -f "$stage/vrek-tools.exe" ] && window=yes

# wixl finds a source file only by a path relative to where it runs (an absolute one fails).
inputs=$(mktemp -d)
trap 'rm -rf "$inputs"' EXIT
ln -s "$(cd "$stage" && pwd)" "$inputs/stage"
ln -s "$(cd "$(dirname "$icon")" && pwd)/$(basename "$icon")" "$inputs/icon.ico"
output=$(cd "$(dirname "$output")" && pwd)/$(basename "$output")
rm -f "$output"
(cd "$inputs" && wixl -a x64 -D Version="$version" -D Stage=stage -D Icon=icon.ico \
  -D Window="$window" -o "$output" "$source") ||
  { rm -f "$output"; fail "wixl did not make $output"; }
