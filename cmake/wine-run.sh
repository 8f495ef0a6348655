#!/bin/sh
# Runs a Windows console program under Wine, headless, in a Wine prefix of its own:
#   wine-run.sh PREFIX PROGRAM [ARGUMENT...]
# The exit status is the program's. The first start makes the prefix (some seconds); programs
# started meanwhile wait for it instead of making it a second time.
set -eu
prefix=$1
shift

# shellcheck source=wine-env.sh
. "$(dirname "$0")/wine-env.sh"
export WINEPREFIX="$prefix"
# No Mono or Gecko installer: console programs need neither, and nothing may ask for a window.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

if [ ! -f "$prefix/.ready" ]; then
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    if [ ! -f "$prefix/.ready" ]; then
      "$loader" wineboot --init </dev/null >/dev/null 2>&1
      touch "$prefix/.ready"
    fi
  ) 9>"$prefix.lock"
fi

# One Wine server for the whole test run, until a minute after its last program. A new server
# gets Wine's services started here, away from our output: a server or service that a program
# starts keeps that program's output open, and ctest would wait for it to end before counting
# the program as done.
if "$server" -p60 </dev/null >/dev/null 2>&1; then
  "$loader" wineboot </dev/null >/dev/null 2>&1 || true
fi
# Under many starts at once, Wine's loader now and then gives up at once (status 1, not a word
# written, some milliseconds after it began), before the program has run at all. Such a start
# is made again, twice at most, and noted in the prefix's retries.log; a program that ran writes
# something (vrx an error, a test its header), so nothing it did is repeated.
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
for try in 1 2 3; do
  began=$(date +%s)
  status=0
  "$loader" "$@" >"$out" 2>"$err" || status=$?
  if [ "$status" -ne 1 ] || [ -s "$out" ] || [ -s "$err" ] || [ $(($(date +%s) - began)) -gt 1 ] ||
    [ "$try" -eq 3 ]; then
    break
  fi
  echo "$(date '+%F %T') start $try of $* gave up at once, made again" >>"$prefix/retries.log"
done
cat "$out"
cat "$err" >&2
exit "$status"
