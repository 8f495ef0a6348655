# shellcheck shell=sh disable=SC2034
# Sourced by every script that starts Wine (wine-run.sh and the Windows checks in scripts/): the
# environment its programs get, whatever the caller's. Sets loader and server to Wine's own.

# Wine reads Unix file names in the locale's character set, and the names the tests and checks
# make are UTF-8.
export LC_ALL=C.UTF-8
export WINEDEBUG=-all
# Wine keeps a prefix's server socket under XDG_RUNTIME_DIR when that folder exists and under /tmp
# when it does not, and a Wine program makes a missing one: the programs of one prefix then talk
# to two servers (seen on a machine without a login session: a window never shown, a drop target
# refused). Where it is missing, every program takes /tmp.
if [ -n "${XDG_RUNTIME_DIR:-}" ] && [ ! -d "$XDG_RUNTIME_DIR" ]; then
  unset XDG_RUNTIME_DIR
fi
loader=${VREK_WINE_LOADER:-/usr/lib/wine/wine64}
server=${VREK_WINE_SERVER:-/usr/lib/wine/wineserver}
