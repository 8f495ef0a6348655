#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors, and runs every test: all of
# them once, and beside them checks the Debian package of that build, then runs the core's and the
# command line's tests once more under AddressSanitizer and UndefinedBehaviorSanitizer, and last
# builds the core, vrx and the window for 64-bit Windows, runs their tests under Wine and checks
# its release zip and its installer there.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

jobs=$(nproc)
# The tests wait on files, processes and Wine far more than they compute: twice as many at once
# as there are cores keeps a machine of two cores busy. Not under the sanitizers, where they
# compute: there it made them slower (115 s became 160 s on two cores).
test_jobs=$((jobs * 2))
export QT_QPA_PLATFORM=offscreen

# Without debug information (the same code, a sixth less to build; the tests' own code has none
# anyway).
cmake -S . -B build -G Ninja -DVREK_WERROR=ON -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG"
cmake --build build -j "$jobs"
# The Debian package of that build, checked and installed into a fresh Debian 12 root: it waits on
# the archive and the disk, so it runs beside the tests, and its output follows theirs.
bash scripts/check-package.sh build >build/package-check.log 2>&1 &
package_check=$!
trap 'kill "$package_check" 2>/dev/null || true' EXIT
ctest --test-dir build --output-on-failure -j "$test_jobs"
status=0
wait "$package_check" || status=$?
trap - EXIT
cat build/package-check.log
[ "$status" -eq 0 ] || exit "$status"

cmake -S . -B build-sanitize -G Ninja -DVREK_WINDOW_BACKEND=none -DVREK_SANITIZE=ON -DVREK_WERROR=ON
cmake --build build-sanitize -j "$jobs"
ctest --test-dir build-sanitize --output-on-failure -j "$jobs"

# The core, vrx and the window (its Win32 wing, the default there) cross-built for 64-bit Windows,
# as released (no debug information, which would take a third more time to build); their tests
# run under Wine, headless (the window's under Wine's null graphics driver), in Wine prefixes of
# the build folder's own. Then the release zip, the DLLs its programs load, one session of
# commands with vrx.exe under Wine and with the Linux vrx, and the end-to-end run of
# vrek-tools.exe, whose containers must be those of the Linux vrx, byte for byte; last
# vrek-tools.exe on a real X server (Xvfb and openbox): real keys and a real drop; last the
# Windows Installer package of that release, installed, upgraded and uninstalled by Wine's msiexec
# in a fresh prefix.
cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DVREK_WERROR=ON
cmake --build build-windows -j "$jobs"
ctest --test-dir build-windows --output-on-failure -j "$test_jobs"
bash scripts/check-windows-release.sh build build-windows
bash scripts/check-windows-display.sh build build-windows
bash scripts/check-windows-installer.sh build build-windows
