#!/usr/bin/env bash
# Checks the Windows release of a finished cross build (default: build-windows) against the Linux
# build (default: build): the zip holds vrek-tools.exe, vrx.exe, the README and the LICENSE and
# nothing else; both programs load only DLLs that are part of Windows, vrek-tools.exe is a program
# of the Windows subsystem of a few MB that answers --version; the same session of commands
# (changes by the copy and in place, batches among them) gives, with vrx.exe under Wine and with
# the Linux vrx, the same container, export and outputs, byte for byte; and the container that
# the end-to-end run of vrek-tools.exe leaves is the one the Linux vrx makes by the same commands.
set -euo pipefail
cd "$(dirname "$0")/.."
source=$PWD
linux=$(cd "${1:-build}" && pwd)
windows=$(cd "${2:-build-windows}" && pwd)
work=$windows/release-check
started=$SECONDS

say() { printf 'check-windows-release: %s\n' "$*"; }
fail() {
  printf 'check-windows-release: FAILED: %s\n' "$*" >&2
  exit 1
}

# The names and texts compared here are UTF-8: both programs run in that locale, whatever (or
# none) the caller has.
export LC_ALL=C.UTF-8
rm -rf "$work"
mkdir -p "$work"

# ---- the zip
cmake --build "$windows" --target windows-release >"$work/release.log" 2>&1 ||
  { cat "$work/release.log"; fail "the target windows-release did not make the zip"; }
zips=("$windows"/vrek-tools-*-windows-x64.zip)
[ ${#zips[@]} -eq 1 ] && [ -f "${zips[0]}" ] || fail "no single vrek-tools-*-windows-x64.zip"
zip=${zips[0]}
top=$(basename "$zip" .zip)
listed=$(cmake -E tar tf "$zip" | grep -v '/$' | sort)
expected=$(printf '%s\n' "$top/LICENSE" "$top/README.md" "$top/vrek-tools.exe" "$top/vrx.exe" | sort)
[ "$listed" = "$expected" ] || fail "the zip holds:
$listed
and should hold:
$expected"
mkdir -p "$work/unzipped"
(cd "$work/unzipped" && cmake -E tar xf "$zip")
cmp "$work/unzipped/$top/README.md" "$source/README.md" || fail "the zip's README differs"
cmp "$work/unzipped/$top/LICENSE" "$source/LICENSE" || fail "the zip's LICENSE differs"
say "$(basename "$zip"): vrek-tools.exe, vrx.exe, README.md, LICENSE"

# ---- no DLL to carry: every import is one of Windows' own
for program in vrek-tools vrx; do
  dlls=$(x86_64-w64-mingw32-objdump -p "$work/unzipped/$top/$program.exe" |
    sed -n 's/^\s*DLL Name: //p' | tr 'a-z' 'A-Z' | sort)
  [ -n "$dlls" ] || fail "objdump found no imports in $program.exe"
  for dll in $dlls; do
    case $dll in
      KERNEL32.DLL | MSVCRT.DLL | ADVAPI32.DLL | SHELL32.DLL | USER32.DLL | GDI32.DLL | \
        COMCTL32.DLL | COMDLG32.DLL | OLE32.DLL) ;;
      *) fail "$program.exe imports $dll, which is not part of Windows" ;;
    esac
  done
  say "$program.exe imports only $(echo $dlls | tr ' ' ',')"
done
exe=$work/unzipped/$top/vrx.exe
tools=$work/unzipped/$top/vrek-tools.exe

# ---- the window's program: the Windows subsystem, a few MB, and it answers
subsystem=$(x86_64-w64-mingw32-objdump -p "$tools" | sed -n 's/^Subsystem\s*\([0-9a-f]*\).*/\1/p')
[ "$subsystem" = "00000002" ] || fail "vrek-tools.exe is not a program of the Windows subsystem"
size=$(stat -c %s "$tools")
limit=$((8 * 1024 * 1024))
[ "$size" -le "$limit" ] || fail "vrek-tools.exe is $size bytes, more than $limit"
version=$("$source/cmake/wine-run.sh" "$windows/wine" "$tools" --version)
[ "$version" = "vrek-tools $("$linux/cli/vrx" --version | sed 's/^vrx //')" ] ||
  fail "vrek-tools.exe --version says '$version'"
say "vrek-tools.exe: Windows subsystem, $size bytes (at most $limit), '$version'"

# ---- the same session, both ways
# Images of every kind, made here from known bytes: an SDOS D80 (80 x 9, double-sided), a
# FAT12 floppy (mkfs.fat with its invariant serial and times), an unknown image, a short one
# and one longer than a disk area.
images=$work/images
mkdir -p "$images"
pattern() { { seq 1 400000 || true; } | head -c "$1"; }
pattern 737280 >"$images/demo.d80"
put() { printf "$2" | dd of="$1" bs=1 seek="$3" conv=notrunc status=none; }
put "$images/demo.d80" '\0\020\120\011' 176  # +177 double-sided, +178 80 tracks, +179 9 sectors
put "$images/demo.d80" 'DEMO      ' 192
put "$images/demo.d80" 'SDOS' 204
mkfs=$(command -v mkfs.fat || echo /usr/sbin/mkfs.fat)
"$mkfs" --invariant -C -F 12 -n 'HRY' "$images/fat.img" 720 >/dev/null
pattern 866304 | tr '0-9' 'a-j' >"$images/noise.img"
pattern 1000 >"$images/short.img"
pattern 1474560 >"$images/long.img"

run_session() {  # FOLDER VRX...
  local folder=$1
  shift
  mkdir -p "$folder"
  cp "$images"/* "$folder"
  (
    cd "$folder"
    "$@" create disky.vrx 0 3
    "$@" import disky.vrx 1 demo.d80 fat.img noise.img
    "$@" delete disky.vrx 0
    "$@" move disky.vrx 2 0
    "$@" import disky.vrx 0 short.img --rewrite --yes
    "$@" delete disky.vrx 3 --yes
    "$@" create disky.vrx 9 2
    "$@" import disky.vrx 4953 long.img 2>long.err
    # Changes in place (a disk written over, a batch over disks and past the end, a batch
    # appended, the last disk deleted), which leave the container the same file (Wine's files
    # are this machine's), and a batch by the copy.
    stat -c %i disky.vrx >before-in-place
    "$@" import disky.vrx 1 fat.img --rewrite --yes --in-place 2>>changes.err
    "$@" import disky.vrx 4 noise.img demo.d80 fat.img --rewrite --yes --in-place 2>>changes.err
    "$@" import disky.vrx 20 demo.d80 short.img --in-place 2>>changes.err
    "$@" delete disky.vrx 8 --yes --in-place 2>>changes.err
    stat -c %i disky.vrx | cmp -s - before-in-place || { echo "not changed in place"; exit 1; }
    "$@" import disky.vrx 0 demo.d80 fat.img --copy 2>>changes.err
    "$@" export disky.vrx 1 out.d80
    "$@" list disky.vrx >list.txt
    "$@" list disky.vrx --json >list.json
    "$@" verify disky.vrx >verify.txt
    "$@" files disky.vrx 3 >files.txt
  ) >"$folder.log" 2>&1 || { cat "$folder.log"; fail "a command failed in $folder"; }
  # A change leaves neither its journal nor its copy.
  leftover=$(cd "$folder" && ls -d ./*.journal ./*.new 2>/dev/null || true)
  [ -z "$leftover" ] || fail "left in $folder: $leftover"
}
run_session "$work/linux" "$linux/cli/vrx"
run_session "$work/windows" "$source/cmake/wine-run.sh" "$windows/wine" "$exe"
for made in disky.vrx out.d80 list.txt list.json verify.txt files.txt long.err changes.err; do
  cmp "$work/linux/$made" "$work/windows/$made" ||
    fail "$made differs between the Linux vrx and vrx.exe"
done
say "vrx.exe under Wine made the container, export and outputs of the Linux vrx, byte for byte"

# ---- the window's program against the Linux vrx: the end-to-end run of vrek-tools.exe keeps the
# container before and after its commands, which the Linux vrx then makes again.
kept=$work/e2e
mkdir -p "$kept"
VREK_E2E_KEEP=$kept "$source/cmake/wine-window-run.sh" "$windows/wine-window" \
  "$windows/tests/window/test_window_e2e.exe" >"$kept.log" 2>&1 ||
  { cat "$kept.log"; fail "the end-to-end run of vrek-tools.exe failed"; }
cp "$kept/before.vrx" "$kept/linux.vrx"
for command in "create linux.vrx 1" "delete linux.vrx 0 --yes" "import linux.vrx 2 image.d80"; do
  # shellcheck disable=SC2086 # the words of the command
  (cd "$kept" && "$linux/cli/vrx" $command) >>"$kept.log" 2>&1 || fail "vrx $command failed"
done
cmp "$kept/after.vrx" "$kept/linux.vrx" ||
  fail "vrek-tools.exe left another container than the Linux vrx makes"
say "vrek-tools.exe under Wine left the container that the Linux vrx makes, byte for byte"

# ---- the files window under Wine against mtools: a floppy made on Linux by mkfs.fat and mcopy
# (long Czech names, short ones in code page 852, nested and empty folders, an empty file, a file
# of many clusters), listed by mdir and copied out again by mcopy; the test holds the window's
# tree under Wine against mdir's listing, and its extraction of the whole disk against the copy
# (names, folders, sizes, bytes, and the files' times, which mcopy -m keeps).
sample=$work/mtools-sample
tree=$sample/tree
mkdir -p "$tree/Hry řeší/Akční/Vnořená" "$tree/PRÁZDNÁ" "$sample/mcopy"
pattern 3000 >"$tree/Hry řeší/Akční/Příliš dlouhé jméno souboru s háčky a čárkami.txt"
pattern 700 >"$tree/Hry řeší/Logické hry.TXT"
: >"$tree/Hry řeší/Akční/Vnořená/PRÁZDNÝ"
pattern 1025 >"$tree/Hry řeší/Akční/Vnořená/soubor.bin"
pattern 512 >"$tree/README.TXT"
pattern 40000 >"$tree/Žluťoučký kůň.dat"
printf 'default_codepage=852\nmtools_skip_check=1\n' >"$sample.mtoolsrc"
export MTOOLS_SKIP_CHECK=1 MTOOLSRC=$sample.mtoolsrc
"$mkfs" -C -F 12 -n SBIRKA "$sample/sample.img" 720 >/dev/null
mcopy -s -m -i "$sample/sample.img" "$tree"/* ::/ || fail "mcopy could not fill the sample floppy"
mcopy -s -m -n -i "$sample/sample.img" '::/*' "$sample/mcopy/" || fail "mcopy could not copy it out"
mdir -/ -a -i "$sample/sample.img" :: >"$sample/mdir.txt" || fail "mdir could not list it"
(cd "$sample" && "$linux/cli/vrx" create sample.vrx 0 1 &&
  "$linux/cli/vrx" import sample.vrx 0 sample.img --rewrite --yes) >"$sample.log" 2>&1 ||
  fail "the sample container could not be made"
VREK_MTOOLS_SAMPLE=$sample "$source/cmake/wine-window-run.sh" "$windows/wine-window" \
  "$windows/tests/window/test_window.exe" \
  --gtest_filter=ExtractAllTest.ARealFloppyComesOutAsMtoolsCopiesIt >>"$sample.log" 2>&1 ||
  { cat "$sample.log"; fail "the files window under Wine listed or extracted another tree"; }
grep -q '^\[       OK \] ExtractAllTest.ARealFloppyComesOutAsMtoolsCopiesIt' "$sample.log" ||
  { cat "$sample.log"; fail "the comparison with mtools did not run"; }
say "the files window under Wine listed the floppy mtools made as mdir does and extracted it as mcopy copies it out"
say "done in $((SECONDS - started)) s"
