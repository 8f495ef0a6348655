#!/usr/bin/env bash
# Checks vrek-tools.exe of a finished cross build (default: build-windows) under Wine on a real X
# server, as a user at a screen works it: Xvfb with the openbox window manager, Wine's X11
# driver in a prefix of its own, real key presses (xdotool), a real XDND drop of two files
# (one with a Czech name) from another program (the Linux build's (default: build) drag source),
# and the container they leave against the one the Linux vrx makes by the same commands, and a
# drag out of the files window's tree onto a drop target. Leaves
# a screenshot of the window in the build folder (display-check/window.png). Without Xvfb,
# openbox, xdotool or ImageMagick it says which is missing and checks nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
source=$PWD
linux=$(cd "${1:-build}" && pwd)
windows=$(cd "${2:-build-windows}" && pwd)
work=$windows/display-check
started=$SECONDS

say() { printf 'check-windows-display: %s\n' "$*"; }
fail() {
  printf 'check-windows-display: FAILED: %s\n' "$*" >&2
  [ -f "$work/wine.log" ] && tail -20 "$work/wine.log" >&2
  if [ -n "${DISPLAY:-}" ]; then  # what the display has instead, to tell a hang from a crash
    printf 'check-windows-display: windows on %s:\n' "$DISPLAY" >&2
    for id in $(xdotool search --onlyvisible --name . 2>/dev/null); do
      printf '  %s %s\n' "$id" "$(xdotool getwindowname "$id" 2>/dev/null)" >&2
    done
  fi
  [ -n "${tools:-}" ] && ! kill -0 "$tools" 2>/dev/null && say "vrek-tools.exe has ended" >&2
  exit 1
}

for tool in Xvfb openbox xdotool import; do
  command -v "$tool" >/dev/null || { say "skipped: $tool is not installed"; exit 0; }
done
[ -x "$linux/tests/tools/vrek_drag_source" ] ||
  { say "skipped: no drag source in $linux (a build with the Qt window)"; exit 0; }

rm -rf "$work"
mkdir -p "$work"
# shellcheck source=../cmake/wine-env.sh
source "$source/cmake/wine-env.sh"
export WINEPREFIX=$windows/wine-x11 WINEDLLOVERRIDES="mscoree,mshtml=,winemenubuilder.exe=d"
pids=()
cleanup() {
  "$server" -k 2>/dev/null || true  # this prefix's own server, made here
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT

# A display of its own: Xvfb picks a free number and writes it.
Xvfb -displayfd 5 -screen 0 1280x800x24 -nolisten tcp 5>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=:$(head -1 "$work/display")
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
sleep 1

# The container and images (an SDOS D80 and a FAT12 floppy, made here from known bytes), and the
# same commands by the Linux vrx.
cd "$work"
"$linux/cli/vrx" create disky.vrx 0 3
{ seq 1 200000 || true; } | head -c 737280 >"hra č.d80"
put() { printf "$2" | dd of="$1" bs=1 seek="$3" conv=notrunc status=none; }
put "hra č.d80" '\0\020\120\011' 176  # +177 double-sided, +178 80 tracks, +179 9 sectors
put "hra č.d80" 'HRA       ' 192
put "hra č.d80" 'SDOS' 204
"$(command -v mkfs.fat || echo /usr/sbin/mkfs.fat)" --invariant -C -F 12 -n HRY fat.img 720 >/dev/null
cp disky.vrx linux.vrx
"$linux/cli/vrx" create linux.vrx 1 >/dev/null
"$linux/cli/vrx" import linux.vrx 4 "hra č.d80" fat.img >/dev/null

lines() { "$linux/cli/vrx" list disky.vrx | wc -l; }
wait_for() {  # SECONDS WHAT COMMAND...
  local limit=$((SECONDS + $1)) what=$2
  shift 2
  until "$@"; do
    [ "$SECONDS" -lt "$limit" ] || fail "no $what"
    sleep 0.2
  done
}
window() { xdotool search --name "$1" 2>/dev/null | head -1; }  # a title's pattern
shown() { [ -n "$(window "$1")" ]; }
# A window mapped may not have the keyboard yet: keys typed meanwhile go to the window before it.
active() { [ -n "$(window "$1")" ] && [ "$(xdotool getactivewindow 2>/dev/null)" = "$(window "$1")" ]; }
has_lines() { [ "$(lines)" -eq "$1" ]; }
# A window just mapped may not be managed yet, and the window manager ignores a request to
# activate it: asked again until it is the active window.
activated() { xdotool windowactivate "$(window "$1")" 2>/dev/null; active "$1"; }

"$loader" wineboot --init </dev/null >"$work/wineboot.log" 2>&1 || true
# Wine's own errors (a display it cannot open, a driver it cannot load) go to the log that a
# failure prints.
WINEDEBUG=-all,err+all "$loader" "$windows/app/vrek-tools.exe" disky.vrx </dev/null \
  >"$work/wine.log" 2>&1 &
tools=$!
pids+=($tools)
title='^Vrek Tools \(v0\.x development!\)$'
wait_for 60 "window of vrek-tools.exe" shown "$title"
main=$(window "$title")
say "the window is on display $DISPLAY"

# Real keys: Ctrl+N, the position typed, Enter.
wait_for 20 "keyboard in the window" activated "$title"
xdotool key --clearmodifiers ctrl+n
wait_for 20 "position prompt after Ctrl+N" shown "^New virtual disk$"
wait_for 20 "keyboard in the position prompt" active "^New virtual disk$"
xdotool type 1
xdotool key Return
wait_for 20 "disk made by Ctrl+N" has_lines 4
say "Ctrl+N, 1, Enter made a disk at 1"

# A real drop from another program: pressed in its window, dragged over ours, let go there.
QT_QPA_PLATFORM=xcb "$linux/tests/tools/vrek_drag_source" "$work/hra č.d80" "$work/fat.img" \
  >"$work/drag.log" 2>&1 &
pids+=($!)
wait_for 20 "drag source" shown "^drag source$"
eval "$(xdotool getwindowgeometry --shell "$(window "^drag source$")")"
from_x=$((X + 100)) from_y=$((Y + 100))
eval "$(xdotool getwindowgeometry --shell "$main")"
to_x=$((X + WIDTH / 2)) to_y=$((Y + HEIGHT / 2))
xdotool mousemove "$from_x" "$from_y"
sleep 0.3
xdotool mousedown 1
for step in $(seq 1 20); do
  xdotool mousemove $((from_x + (to_x - from_x) * step / 20)) $((from_y + (to_y - from_y) * step / 20))
  sleep 0.05
done
sleep 0.5
xdotool mouseup 1
wait_for 20 "position prompt after the drop" shown "^Import D80 to position x$"
wait_for 20 "keyboard in the drop's prompt" active "^Import D80 to position x$"
xdotool type 4
xdotool key Return
wait_for 30 "disks of the drop" has_lines 6
grep -q '^dropped$' "$work/drag.log" || fail "the drag source says: $(cat "$work/drag.log")"
say "two files dropped from another program, one of a Czech name, went to 4 and 5"

cmp disky.vrx linux.vrx || fail "vrek-tools.exe left another container than the Linux vrx makes"
say "the container is the one the Linux vrx makes, byte for byte"

# The window as it is shown, its frame included.
wait_for 20 "the window in front" activated "$title"
sleep 0.5
import -frame -window "$main" "$work/window.png"
say "screenshot: $work/window.png"

xdotool key --clearmodifiers alt+F4
status=0
wait "$tools" || status=$?
[ "$status" -eq 0 ] || fail "vrek-tools.exe ended with status $status after Alt+F4"
say "Alt+F4 closed it, status 0"

# A drag out of the files window's tree on this display, as far as Wine shows one (Wine 8.0 is
# no XDND drag source, so the target is a window of the same program): the data object hands the
# target the files by their full names.
"$loader" "$windows/tests/vcl/win32/test_vcl_win32.exe" --gtest_filter='DragOut.*' </dev/null \
  >"$work/drag-out.log" 2>&1 || { cat "$work/drag-out.log"; fail "the drag out failed"; }
grep -q '^\[       OK \] DragOut\.' "$work/drag-out.log" ||
  { cat "$work/drag-out.log"; fail "the drag out did not run"; }
say "a drag out of the tree handed its files to a drop target on the display"
say "done in $((SECONDS - started)) s"
