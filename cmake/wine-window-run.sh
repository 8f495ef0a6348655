#!/bin/sh
# Runs a Windows program of the window under Wine, headless, with Wine's null graphics driver
# (windows exist and work, nothing is drawn on a screen):
#   wine-window-run.sh PREFIX PROGRAM [ARGUMENT...]
# Programs of the window take the keyboard and become the active window, and a Wine prefix has
# one of each for all its programs: so each runs alone in a prefix, one of a few made side by
# side as PREFIX-0, PREFIX-1... (as many as there are processors, four at most), waiting for one
# to be free. A crash ends the program with its status instead of showing Wine's crash dialog.
# Otherwise as wine-run.sh, which runs it.
set -eu
base=$1
shift
here=$(cd "$(dirname "$0")" && pwd)
slots=$(nproc 2>/dev/null || echo 1)
[ "$slots" -gt 4 ] && slots=4

# The driver is chosen before the first start makes the prefix: without a display, Wine's
# default drivers make no window at all.
seed() {
  prefix=$1
  [ -f "$prefix/.ready" ] && return 0
  mkdir -p "$prefix"
  (
    flock 9
    if [ ! -f "$prefix/.ready" ] && [ ! -f "$prefix/user.reg" ]; then
      cat >"$prefix/user.reg" <<'REG'
WINE REGISTRY Version 2

[Software\\Wine\\Drivers]
"Graphics"="null"

[Software\\Wine\\WineDbg]
"ShowCrashDialog"=dword:00000000
REG
    fi
  ) 9>"$prefix.lock"
}

# The lock of a prefix is held by flock alone (-o): the Wine server that the program starts, and
# which outlives it, must not hold it.
busy=200
while :; do
  slot=0
  while [ "$slot" -lt "$slots" ]; do
    prefix=$base-$slot
    seed "$prefix"
    status=0
    flock -n -o -E "$busy" "$prefix.running" "$here/wine-run.sh" "$prefix" "$@" || status=$?
    [ "$status" -ne "$busy" ] && exit "$status"
    slot=$((slot + 1))
  done
  sleep 0.2
done
