#!/usr/bin/env bash
# Checks the Windows Installer package of a finished cross build (default: build-windows) against
# its release zip and the Linux build (default: build): the package's tables (msiinfo), then, in
# a fresh Wine prefix of its own, that Wine's msiexec installs it per machine, replaces an older
# version and another build of this one (one entry in Apps & features), refuses to go back to
# the older one, and that the installed vrx.exe lists a container as the Linux vrx does; last,
# that the uninstall removes every file, shortcut and key it made and nothing else, containers
# of the user's own beside the program and elsewhere least of all. Until the release holds the
# window (vrek-tools.exe), its part of the package (the Start menu, the .vrx file type) is checked
# with vrx.exe standing in for it. Says why and skips where wixl, msitools or Wine is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
source=$PWD
linux=$(cd "${1:-build}" && pwd)
windows=$(cd "${2:-build-windows}" && pwd)
work=$windows/installer-check
started=$SECONDS

say() { printf 'check-windows-installer: %s\n' "$*"; }
fail() {
  printf 'check-windows-installer: FAILED: %s\n' "$*" >&2
  exit 1
}
skip() {
  say "skipped: $*"
  exit 0
}

for tool in wixl msiinfo msiextract; do
  command -v $tool >/dev/null ||
    skip "$tool is missing (Debian's wixl and msitools: scripts/install-deps.sh)"
done
rm -rf "$work"
mkdir -p "$work"

product="Vrek Tools"
publisher="Vrek Tools maintainers"
progid=VrekTools.Container
version=$("$linux/cli/vrx" --version | sed -n 's/^vrx //p')
[ -n "$version" ] || fail "the Linux vrx tells no version"

# ---- the package and the release it packs
cmake --build "$windows" --target msi >"$work/msi.log" 2>&1 ||
  { cat "$work/msi.log"; fail "the target msi did not make the package"; }
msi=$windows/vrek-tools-$version-x64.msi
[ -f "$msi" ] || fail "the target msi made no $(basename "$msi")"
zips=("$windows"/vrek-tools-*-windows-x64.zip)
[ ${#zips[@]} -eq 1 ] && [ -f "${zips[0]}" ] || fail "no single vrek-tools-*-windows-x64.zip"
mkdir -p "$work/zip"
(cd "$work/zip" && cmake -E tar xf "${zips[0]}")
release=$work/zip/$(basename "${zips[0]}" .zip)
window=no
[ -f "$release/vrek-tools.exe" ] && window=yes

# A table's rows, tab-separated (msiinfo ends its lines with CR LF).
rows() { msiinfo export "$1" "$2" | tr -d '\r' | tail -n +4; }
property() { rows "$1" Property | awk -F'\t' -v name="$2" '$1 == name { print $2 }'; }
lines_with() { grep "$@" || [ $? -eq 1 ]; }  # grep, where finding none is no error
expect() {  # WHAT ACTUAL EXPECTED
  [ "$2" = "$3" ] || fail "$1 is '$2', not '$3'"
}

# check_tables MSI RELEASE: what Windows Installer reads in the package.
check_tables() {
  local package=$1 files=$2 name
  expect "ProductVersion of $(basename "$package")" "$(property "$package" ProductVersion)" \
    "$version"
  expect ProductName "$(property "$package" ProductName)" "$product"
  expect Manufacturer "$(property "$package" Manufacturer)" "$publisher"
  expect "ALLUSERS (per machine)" "$(property "$package" ALLUSERS)" 1
  msiinfo suminfo "$package" | grep -qx 'Template: x64;1033' || fail "the package is not for x64"
  # Every component 64-bit (256): else its registry values land in the 32-bit view.
  rows "$package" Component |
    awk -F'\t' 'int($4 / 256) % 2 == 0 { bad = 1; print $1 } END { exit bad }' >&2 ||
    fail "components above are not 64-bit"
  # The files: those of the release, byte for byte, with their sizes in the File table.
  rm -rf "$work/extracted"
  msiextract -C "$work/extracted" "$package" >/dev/null
  local installed="$work/extracted/$product"
  expect "the package's files" "$(cd "$installed" && echo *)" "$(cd "$files" && echo *)"
  for name in $(cd "$files" && echo *); do
    cmp -s "$installed/$name" "$files/$name" || fail "the package's $name is not the release's"
    expect "the File table's size of $name" \
      "$(rows "$package" File | awk -F'\t' -v n="$name" '$3 == n { print $4 }')" \
      "$(stat -c %s "$files/$name")"
  done
  # The icon of Apps & features: the .ico made from the SVG, every size Windows draws.
  local icon
  icon=$(property "$package" ARPPRODUCTICON)
  msiinfo extract "$package" "Icon.$icon" >"$work/icon.ico" ||
    fail "no icon $icon in the Icon table"
  expect "the icon's sizes" "$(identify -format '%wx%h ' "$work/icon.ico")" \
    "16x16 20x20 24x24 32x32 40x40 48x48 64x64 256x256 "
  # The Registry rows (root, key, name, value): App Paths; with the window, its file type.
  rows "$package" Registry | cut -f2-5 | sort >"$work/registry.rows"
  {
    printf '2\tSOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\vrx.exe\t\t[#VrxExe]\n'
    if [ -f "$files/vrek-tools.exe" ]; then
      printf '0\t.vrx\t\t%s\n' "$progid"
      printf '0\t.vrx\tContent Type\tapplication/x-vrx-container\n'
      printf '0\t%s\t\tVRX container of virtual floppy disks\n' "$progid"
      printf '0\t%s\\DefaultIcon\t\t[#VrekToolsExe],0\n' "$progid"
      printf '0\t%s\\shell\\open\t\tOpen\n' "$progid"
      printf '0\t%s\\shell\\open\\command\t\t"[#VrekToolsExe]" "%%1"\n' "$progid"
    fi
  } | sort >"$work/registry.expected"
  diff "$work/registry.expected" "$work/registry.rows" >&2 ||
    fail "the Registry rows differ (< expected, > made)"
  if [ -f "$files/vrek-tools.exe" ]; then
    expect "the Start menu shortcut (folder, name, target)" \
      "$(rows "$package" Shortcut | awk -F'\t' '{ print $2 "|" $3 "|" $5 }')" \
      "ProgramMenuFolder|$product|[#VrekToolsExe]"
  else
    expect "the shortcuts without the window" "$(rows "$package" Shortcut)" ""
  fi
}
check_tables "$msi" "$release"
say "$(basename "$msi"): version $version, per machine, x64, the release's files, App Paths," \
  "the icon"

# Packages to install before and instead of it, made from the same release: an older version,
# and another build of this version (every build has a product code of its own).
older=0.0.1
[ "$(printf '%s\n' "$version" "$older" | sort -uV | head -1)" != "$version" ] ||
  fail "the version $version is not above $older, the older package's"
ico=$windows/packaging/windows/vrek-tools.ico
make_msi() {
  "$source/packaging/windows/make-msi.sh" "$@" >>"$work/msi.log" 2>&1 || fail "make-msi.sh $*"
}
make_msi "$release" "$older" "$ico" "$work/older.msi"
make_msi "$release" "$version" "$ico" "$work/rebuilt.msi"
[ "$(property "$work/rebuilt.msi" ProductCode)" != "$(property "$msi" ProductCode)" ] ||
  fail "two builds have the same product code"
if [ $window = no ]; then
  # The window's part, with vrx.exe standing in for the window that the release lacks.
  cp -a "$release" "$work/stand-in"
  cp "$release/vrx.exe" "$work/stand-in/vrek-tools.exe"
  make_msi "$work/stand-in" "$version" "$ico" "$work/stand-in.msi"
  check_tables "$work/stand-in.msi" "$work/stand-in"
  say "waits for the window: the release holds no vrek-tools.exe; its Start menu shortcut and" \
    "the .vrx file type are checked with vrx.exe standing in for it"
fi

# shellcheck source=../cmake/wine-env.sh
source "$source/cmake/wine-env.sh"
[ -x "$loader" ] && [ -x "$server" ] ||
  skip "the install under Wine: Wine is missing ($loader, $server)"

# ---- a fresh Wine prefix, headless, that writes nothing outside itself: winemenubuilder (the
# Start menu in the host's desktop menus) is off, and HOME is a folder of the check's own.
export WINEPREFIX=$work/wine WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export HOME=$work/home
unset DISPLAY WAYLAND_DISPLAY XDG_CONFIG_HOME XDG_DATA_HOME XDG_DESKTOP_DIR
mkdir -p "$HOME"
"$loader" wineboot --init </dev/null >"$work/wineboot.log" 2>&1 ||
  fail "wineboot did not make the prefix"
trap '"$server" -k 2>/dev/null || true' EXIT
drive_c=$WINEPREFIX/drive_c
installed="$drive_c/Program Files/$product"
winpath() { printf 'Z:%s' "${1//\//\\}"; }

# The registry as the Wine server keeps it on disk, once it has written it out.
flush() {
  "$server" -k 2>/dev/null || true
  "$server" -w
}
# One line per key (K, HIVE\KEY) and per value (V, HIVE\KEY, NAME, VALUE: strings unquoted)
# of the machine's and the user's hives; keys as the hive file spells them, single backslashes.
# (Texts with backslashes reach awk through ENVIRON: -v would read them as escapes.)
flat_registry() {
  local hive
  for hive in system user; do
    LC_ALL=C awk -v hive="$hive" '
      function unquote(s,   out, i, c) {  # s after an opening quote; sets rest
        out = ""
        for (i = 1; i <= length(s); i++) {
          c = substr(s, i, 1)
          if (c == "\\") { i++; out = out substr(s, i, 1); continue }
          if (c == "\"") { rest = substr(s, i + 1); return out }
          out = out c
        }
        rest = ""
        return out
      }
      /^\[/ { key = $0; sub(/^\[/, "", key); sub(/\][^\]]*$/, "", key); gsub(/\\\\/, "\\", key)
              key = hive "\\" key; print "K\t" key; next }
      key == "" || /^[#; ]/ || /^$/ { next }
      { line = $0
        if (line ~ /^@=/) { name = ""; rest = substr(line, 3) }
        else { name = unquote(substr(line, 2)); rest = substr(rest, 2) }
        value = rest
        sub(/^str\([0-9]+\):/, "", value)
        if (value ~ /^"/) value = unquote(substr(value, 2))
        print "V\t" key "\t" name "\t" value }
    ' "$WINEPREFIX/$hive.reg"
  done
}
value() {  # FLAT KEY NAME: the value (keys compared without regard to case)
  K=$2 N=$3 awk -F'\t' '$1 == "V" && tolower($2) == tolower(ENVIRON["K"]) && $3 == ENVIRON["N"] {
    print $4 }' "$1"
}
files_of_prefix() { (cd "$drive_c" && find . -mindepth 1 | sort); }
# run_msiexec ACTION PACKAGE NAME: runs it quietly with a full log, NAME.log; true when it
# succeeded (Unix cuts msiexec's exit status to a byte: the log tells the result).
run_msiexec() {
  local log=$work/$3.log status=0
  "$loader" msiexec "$1" "$(winpath "$2")" /qn /l*v "$(winpath "$log")" </dev/null \
    >"$work/$3.out" 2>&1 || status=$?
  [ $status -eq 0 ] && grep -aq 'Action ended .*: INSTALL\. Return value 1\.' "$log"
}
# uninstall_entries FLAT: the entries of Vrek Tools in Apps & features, as KEY|VERSION|PUBLISHER.
uninstall_entries() {
  local root='system\Software\Microsoft\Windows\CurrentVersion\Uninstall'\\
  ROOT=$root PRODUCT=$product awk -F'\t' '
    BEGIN { root = ENVIRON["ROOT"]; product = ENVIRON["PRODUCT"] }
    $1 == "V" && index($2, root) == 1 && index(substr($2, length(root) + 1), "\\") == 0 {
      v[$2, $3] = $4; keys[$2] = 1 }
    END { for (k in keys) if (v[k, "DisplayName"] == product)
            print substr(k, length(root) + 1) "|" v[k, "DisplayVersion"] "|" v[k, "Publisher"] }
  ' "$1"
}

# The user's containers: one elsewhere on C:, one on a Linux folder (Z:); kept as references.
mkfs=$(command -v mkfs.fat || echo /usr/sbin/mkfs.fat)
"$mkfs" --invariant -C -F 12 -n HRY "$work/fat.img" 720 >/dev/null
mkdir -p "$work/containers" "$drive_c/Containers"
(cd "$work/containers" && "$linux/cli/vrx" create disky.vrx 0 3 &&
  "$linux/cli/vrx" import disky.vrx 1 ../fat.img) >"$work/containers.log" 2>&1 ||
  { cat "$work/containers.log"; fail "the Linux vrx made no container"; }
cp "$work/containers/disky.vrx" "$work/reference.vrx"
cp "$work/containers/disky.vrx" "$drive_c/Containers/disky.vrx"
flush
flat_registry >"$work/registry.before"
files_of_prefix >"$work/files.before"

# ---- install, upgrade, refuse the downgrade
run_msiexec /i "$work/older.msi" install-older || fail "msiexec /i older.msi failed"
cp "$work/reference.vrx" "$installed/mine.vrx"
run_msiexec /i "$work/rebuilt.msi" install-rebuilt ||
  fail "another build of $version did not install over $older"
run_msiexec /i "$msi" install || fail "msiexec /i $(basename "$msi") failed"
! run_msiexec /i "$work/older.msi" downgrade || fail "the older package installed over the newer"
# Refused by the launch condition, for the newer product it found (Wine's log under /qn leaves
# out the condition's message).
grep -aq 'WIX_DOWNGRADE_DETECTED = {' "$work/downgrade.log" ||
  fail "the downgrade found no newer product (downgrade.log)"
! grep -aq 'LaunchConditions\. Return value 1\.' "$work/downgrade.log" ||
  fail "the downgrade passed its launch condition (downgrade.log)"
flush
flat_registry >"$work/registry.installed"
expect "the entries of Apps & features" "$(uninstall_entries "$work/registry.installed")" \
  "$(property "$msi" ProductCode)|$version|$publisher"
say "installed $older, another build of $version, then $version: one entry; $older refused after it"

# ---- what is installed
for name in $(cd "$release" && echo *); do
  cmp -s "$installed/$name" "$release/$name" || fail "the installed $name is not the release's"
done
app_paths='system\Software\Microsoft\Windows\CurrentVersion\App Paths\vrx.exe'
vrx_exe='C:\Program Files\Vrek Tools\vrx.exe'
expect "App Paths of vrx.exe" "$(value "$work/registry.installed" "$app_paths" '')" "$vrx_exe"
(cd "$work/containers" && "$linux/cli/vrx" list disky.vrx) >"$work/list.linux"
(cd "$work/containers" && "$loader" "$vrx_exe" list disky.vrx </dev/null) \
  >"$work/list.windows" 2>"$work/list.err" ||
  { cat "$work/list.err"; fail "the installed vrx.exe list failed"; }
cmp -s "$work/list.linux" "$work/list.windows" ||
  fail "the installed vrx.exe lists otherwise than the Linux vrx"
# "start vrx" finds it through App Paths alone: it is on no path, and not where it starts.
(cd "$work" && "$loader" start /wait vrx create "$(winpath "$work/started.vrx")" 0 1 </dev/null) \
  >"$work/start.out" 2>&1 || true
[ "$(stat -c %s "$work/started.vrx" 2>/dev/null)" = 866816 ] ||
  fail "start vrx did not find vrx.exe"
say "the installed files are the release's; vrx.exe lists as the Linux vrx; start vrx finds it"

# check_window FLAT: the window's Start menu shortcut and the .vrx file type, installed.
check_window() {
  local classes='system\Software\Classes' exe='C:\Program Files\Vrek Tools\vrek-tools.exe'
  expect '.vrx' "$(value "$1" "$classes\\.vrx" '')" "$progid"
  expect '.vrx Content Type' "$(value "$1" "$classes\\.vrx" 'Content Type')" \
    application/x-vrx-container
  expect "$progid" "$(value "$1" "$classes\\$progid" '')" "VRX container of virtual floppy disks"
  expect "$progid DefaultIcon" "$(value "$1" "$classes\\$progid\\DefaultIcon" '')" "$exe,0"
  expect "the Open command" "$(value "$1" "$classes\\$progid\\shell\\open\\command" '')" \
    "\"$exe\" \"%1\""
  # Wine puts the shortcut in the user's Start menu (its ProgramMenuFolder is per user).
  local links
  links=$(cd "$drive_c" && find . -name "$product.lnk")
  [[ $links == */"Start Menu/Programs/$product.lnk" && $(wc -l <<<"$links") -eq 1 ]] ||
    fail "the Start menu shortcut is not one $product.lnk in a Start menu: $links"
  grep -aqF "$exe" "$drive_c/$links" || fail "the Start menu shortcut does not point at $exe"
  [ -z "$(find "$HOME" -name '*.desktop' -o -name '*.menu')" ] ||
    fail "the install wrote into the host's menus"
}
# check_uninstalled MSI: nothing of its own is left, nothing else is gone, and the containers are
# as they were.
check_uninstalled() {
  flush
  flat_registry >"$work/registry.after"
  files_of_prefix >"$work/files.after"
  # New keys: only the empty folders Windows Installer keeps its records in, none of ours.
  local records='\\Installer\\(Features|Products|UpgradeCodes'
  records+='|UserData\\[^\\]+\\(Components|Products))$'
  local key left gone
  while read -r key; do
    [[ $key =~ $records ]] || fail "left in the registry: $key"
    [ -z "$(K=$key awk -F'\t' '$1 == "V" && $2 == ENVIRON["K"]' "$work/registry.after")" ] ||
      fail "left in the registry: values of $key"
  done < <(comm -13 <(grep '^K' "$work/registry.before" | sort) \
    <(grep '^K' "$work/registry.after" | sort) | cut -f2)
  left=$(comm -13 <(grep '^V' "$work/registry.before" | sort) \
    <(grep '^V' "$work/registry.after" | sort) |
    lines_with -i -e vrek -e vrx -e "$(property "$1" ProductCode | tr -d '{}')")
  [ -z "$left" ] || fail "values left in the registry: $left"
  # Gone: nothing of the file types, App Paths or Apps & features that was there before (Wine
  # changes its own hardware keys meanwhile).
  gone=$(comm -23 <(sort "$work/registry.before") <(sort "$work/registry.after") |
    lines_with -i -e '\\Software\\Classes\\' -e '\\App Paths\\' -e '\\CurrentVersion\\Uninstall\\')
  [ -z "$gone" ] || fail "gone from the registry: $gone"
  [ -z "$(comm -23 "$work/files.before" "$work/files.after")" ] ||
    fail "gone from the prefix: $(comm -23 "$work/files.before" "$work/files.after" | head)"
  expect "files left in the prefix" \
    "$(comm -13 "$work/files.before" "$work/files.after" | xargs -d '\n')" \
    "./Program Files/$product ./Program Files/$product/mine.vrx ./windows/Installer"
  local container
  for container in "$installed/mine.vrx" "$drive_c/Containers/disky.vrx" \
    "$work/containers/disky.vrx"; do
    cmp -s "$container" "$work/reference.vrx" || fail "the uninstall changed $container"
  done
}

if [ $window = yes ]; then
  check_window "$work/registry.installed"
  say "the Start menu shortcut and the .vrx file type open in the installed vrek-tools.exe"
fi
run_msiexec /x "$msi" uninstall || fail "msiexec /x $(basename "$msi") failed"
check_uninstalled "$msi"
say "uninstalled: no file, shortcut or key of ours left; the containers beside it and" \
  "elsewhere as they were"

if [ $window = no ]; then
  run_msiexec /i "$work/stand-in.msi" install-stand-in || fail "msiexec /i stand-in.msi failed"
  flush
  flat_registry >"$work/registry.stand-in"
  check_window "$work/registry.stand-in"
  run_msiexec /x "$work/stand-in.msi" uninstall-stand-in || fail "msiexec /x stand-in.msi failed"
  check_uninstalled "$work/stand-in.msi"
  say "with vrx.exe standing in for the window: the Start menu shortcut and the .vrx file type," \
    "and none of them left after the uninstall"
fi

rm -rf "$WINEPREFIX"
say "done in $((SECONDS - started)) s"
