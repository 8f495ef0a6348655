#!/usr/bin/env bash
# Makes the Debian package from a finished build folder (default: build) and checks it: its
# control fields and file list, lintian, the desktop entry, the AppStream metadata and the file
# type of containers. Then, as root and with Debian's archive in reach, it installs the package
# with apt into a fresh minimal Debian 12 root and runs the installed programs there; otherwise
# it says why it skips that part.
set -euo pipefail
cd "$(dirname "$0")/.."
source=$PWD
build=$(cd "${1:-build}" && pwd)
work=$build/package-check
started=$SECONDS

say() { printf 'check-package: %s\n' "$*"; }
fail() {
  printf 'check-package: FAILED: %s\n' "$*" >&2
  exit 1
}

rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work/root"' EXIT

# ---- the package
(cd "$build" && cpack -G DEB -B "$work/cpack") >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack -G DEB did not make the package"; }
debs=("$work"/cpack/vrek-tools_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single vrek-tools_*.deb"
deb=${debs[0]}
say "made $(basename "$deb")"

field() { dpkg-deb -f "$deb" "$1"; }
expect_field() {
  [ "$(field "$1")" = "$2" ] || fail "$1 is '$(field "$1")', not '$2'"
}
version=$("$build/app/vrek-tools" --version | sed -n 's/^vrek-tools //p')
expect_field Package vrek-tools
expect_field Version "$version"
expect_field Maintainer "Vrek Tools maintainers <maintainers@users.noreply.c-seed-5385d739.example>"
expect_field Section otherosfs
expect_field Priority optional
[ "$(dpkg-parsechangelog -l packaging/changelog -S Version)" = "$version" ] ||
  fail "packaging/changelog does not begin with version $version"
# The dependencies come from the binaries (dpkg-shlibdeps), with versions.
for library in libc6 libstdc++6 libqt6core6 libqt6widgets6; do
  field Depends | tr ',' '\n' | grep -q "^ *$library (>= [^)]*)$" ||
    fail "Depends lacks $library with its version: $(field Depends)"
done
[ -n "$(field Description | sed -n 2p)" ] || fail "the description has no long text"

# Every file the package holds, no more and no less.
appstream_id=example.c_seed_5385d739.VrekTools
expected=(
  ./usr/bin/vrek-tools
  ./usr/bin/vrx
  ./usr/share/applications/vrek-tools.desktop
  ./usr/share/bash-completion/completions/vrx
  ./usr/share/doc/vrek-tools/changelog.gz
  ./usr/share/doc/vrek-tools/copyright
  ./usr/share/icons/hicolor/scalable/apps/vrek-tools.svg
  ./usr/share/lintian/overrides/vrek-tools
  ./usr/share/man/man1/vrek-tools.1.gz
  ./usr/share/man/man1/vrx.1.gz
  "./usr/share/metainfo/$appstream_id.metainfo.xml"
  ./usr/share/mime/packages/vrek-tools.xml
)
for size in 16 22 24 32 48 64 128 256; do
  expected+=("./usr/share/icons/hicolor/${size}x${size}/apps/vrek-tools.png")
done
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort >"$work/files"
printf '%s\n' "${expected[@]}" | sort >"$work/expected"
diff -u "$work/expected" "$work/files" >"$work/files.diff" ||
  { cat "$work/files.diff"; fail "the package's files differ from the list above (- missing, + extra)"; }
dpkg-deb -c "$deb" | awk '$2 != "root/root" { bad = 1; print } END { exit bad }' ||
  fail "files not owned by root"
say "control fields and the $(wc -l <"$work/files") files are as expected"

# ---- lintian: no error (every tag is shown)
lintian --fail-on error --display-info "$deb" >"$work/lintian.log" 2>&1 ||
  { cat "$work/lintian.log"; fail "lintian found errors"; }
grep -v '^running with root privileges' "$work/lintian.log" | sed 's/^/  lintian: /' || true
say "lintian: $(grep -c '^E:' "$work/lintian.log" || true) errors," \
  "$(grep -c '^W:' "$work/lintian.log" || true) warnings," \
  "$(grep -c '^I:' "$work/lintian.log" || true) infos"

# ---- the desktop files, as installed
files=$work/files-root
dpkg-deb -x "$deb" "$files"
desktop=$files/usr/share/applications/vrek-tools.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate refuses vrek-tools.desktop"
# The entry, the file type, the icon and the metadata name one another and the programs.
entry() { sed -n "s/^$1=//p" "$desktop"; }
exec_line=$(entry Exec)
[ "$exec_line" = "vrek-tools %f" ] || fail "Exec is '$exec_line', not 'vrek-tools %f'"
[ -x "$files/usr/bin/${exec_line%% *}" ] || fail "Exec names no program of the package"
[ -f "$files/usr/share/icons/hicolor/scalable/apps/$(entry Icon).svg" ] ||
  fail "Icon=$(entry Icon) is not the package's icon"
[ "$(entry MimeType)" = "application/x-vrx-container;" ] || fail "MimeType is '$(entry MimeType)'"
mime=$work/mime
mkdir -p "$mime/packages"
cp "$files/usr/share/mime/packages/vrek-tools.xml" "$mime/packages/"
update-mime-database "$mime" >"$work/mime.log" 2>&1 ||
  { cat "$work/mime.log"; fail "update-mime-database refuses vrek-tools.xml"; }
grep -qx 'application/x-vrx-container:\*\.vrx' "$mime/globs" ||
  fail "the file type does not give *.vrx to application/x-vrx-container"
metainfo=$files/usr/share/metainfo/$appstream_id.metainfo.xml
# --no-net: the screenshot's address is not fetched (the test runs without the project's site).
appstreamcli validate --no-net "$metainfo" >"$work/appstream.log" 2>&1 ||
  { cat "$work/appstream.log"; fail "appstreamcli validate found errors"; }
sed 's/^/  appstream: /' "$work/appstream.log"
grep -q "<id>$appstream_id</id>" "$metainfo" || fail "the metainfo's id is not $appstream_id"
grep -q '<launchable type="desktop-id">vrek-tools.desktop</launchable>' "$metainfo" ||
  fail "the metainfo does not launch vrek-tools.desktop"
grep -q '<image>[^<]*/docs/screenshot.png</image>' "$metainfo" && [ -f docs/screenshot.png ] ||
  fail "the metainfo's screenshot is not docs/screenshot.png"
say "desktop entry, file type and AppStream metadata are valid ($((SECONDS - started)) s so far)"

# ---- installed with apt into a fresh minimal Debian 12 root
skip() {
  say "SKIPPED the install into a fresh Debian 12 root: $*"
  exit 0
}
[ "$(id -u)" -eq 0 ] || skip "it needs root (debootstrap, chroot)"
command -v debootstrap >/dev/null || skip "debootstrap is not installed"
command -v unshare >/dev/null || skip "unshare (util-linux) is not installed"
# The machine's own Debian archive, as its apt configuration names it: "URI SUITE" for each
# suite of each deb source, one-line and deb822 files alike.
apt_sources() {
  local list
  for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$list" ] || continue
    awk '$1 == "deb" {
      i = 2
      if ($i ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
      print $i, $(i + 1)
    }' "$list"
  done
  for list in /etc/apt/sources.list.d/*.sources; do
    [ -f "$list" ] || continue
    awk 'function flush() {
           if (deb && !off) for (u = 1; u <= nu; u++) for (s = 1; s <= ns; s++) print uri[u], suite[s]
           deb = 0; off = 0; nu = 0; ns = 0
         }
         /^[ \t]*#/ { next }
         /^[ \t]*$/ { flush(); next }
         tolower($1) == "types:" { for (i = 2; i <= NF; i++) if ($i == "deb") deb = 1 }
         tolower($1) == "uris:" { for (i = 2; i <= NF; i++) uri[++nu] = $i }
         tolower($1) == "suites:" { for (i = 2; i <= NF; i++) suite[++ns] = $i }
         tolower($1) == "enabled:" && tolower($2) == "no" { off = 1 }
         END { flush() }' "$list"
  done
}
archive_of() { apt_sources | awk -v suite="$1" '$2 == suite { print $1; exit }'; }
mirror=$(archive_of bookworm)
security=$(archive_of bookworm-security)
[ -n "$mirror" ] || skip "this machine's apt names no archive of Debian 12 (bookworm)"
# Where that archive is served from, to see first whether it can be reached at all.
case $mirror in
  http://* | https://*)
    address=${mirror#*://}
    address=${address%%/*}
    address=${address##*@}
    port=80
    [[ $mirror == https://* ]] && port=443
    if [[ $address == *:* ]]; then
      port=${address##*:}
      address=${address%:*}
    fi
    timeout 10 bash -c "exec 3<>/dev/tcp/$address/$port" 2>/dev/null ||
      skip "the machine's Debian archive ($mirror) cannot be reached"
    ;;
  *) skip "the machine's Debian archive ($mirror) is not served over HTTP" ;;
esac

root=$work/root
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$work/debootstrap.log" 2>&1 || {
  tail -5 "$work/debootstrap.log"
  grep -Eq "Failed getting release|Couldn't download|Temporary failure" "$work/debootstrap.log" &&
    skip "debootstrap could not download from $mirror"
  fail "debootstrap did not make a Debian 12 root"
}
say "a fresh Debian 12 root ($((SECONDS - started)) s so far)"
{
  echo "deb $mirror bookworm main"
  echo "deb $mirror bookworm-updates main"
  [ -z "$security" ] || echo "deb $security bookworm-security main"
} >"$root/etc/apt/sources.list"
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d" # no services start in the root
chmod +x "$root/usr/sbin/policy-rc.d"
cp "$deb" "$root/tmp/"

# Runs a command in the root, in a mount namespace of its own, so that its /proc is gone when
# it ends, whatever happens.
in_root() {
  unshare --mount --fork sh -c 'mount -t proc proc "$0/proc" && exec chroot "$0" "$@"' "$root" \
    /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive "$@"
}
network_failure() { grep -Eq "Failed to fetch|Temporary failure resolving|Could not connect" "$1"; }
in_root apt-get update >"$work/apt.log" 2>&1 || {
  tail -5 "$work/apt.log"
  network_failure "$work/apt.log" && skip "apt could not reach Debian's archive"
  fail "apt-get update failed in the root"
}
# What the package depends on, and only that: Debian's packages from the archive.
in_root apt-get install -y --no-install-recommends "/tmp/$(basename "$deb")" \
  >>"$work/apt.log" 2>&1 || {
  tail -20 "$work/apt.log"
  network_failure "$work/apt.log" && skip "apt could not download from Debian's archive"
  fail "apt could not install the package from the file"
}
say "installed with $(grep -c '^Get:[0-9]* ' "$work/apt.log") packages" \
  "from the machine's Debian archive ($((SECONDS - started)) s so far)"

in_root sh -c '! ldd /usr/bin/vrek-tools /usr/bin/vrx | grep "not found"' ||
  fail "a library of the programs is missing in the root"
[ "$(in_root vrek-tools --version)" = "vrek-tools $version" ] ||
  fail "the installed vrek-tools --version says '$(in_root vrek-tools --version)'"
in_root vrx create /tmp/disks.vrx 0 2 || fail "the installed vrx could not create a container"
listing=$(in_root vrx list /tmp/disks.vrx) || fail "the installed vrx could not list a container"
[ "$(grep -c 'unknown disk - need format' <<<"$listing")" -eq 2 ] ||
  fail "the installed vrx lists: $listing"
[ "$(in_root vrx verify /tmp/disks.vrx | sed -n 's/^whole disks: *//p')" = 2 ] ||
  fail "the installed vrx does not verify the container"
say "the installed vrx and vrek-tools run in the root ($((SECONDS - started)) s in all)"
