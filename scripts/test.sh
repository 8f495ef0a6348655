#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors, and runs every test: all of
# them once, then checks the Debian package of that build, then runs the core's and the command
# line's tests once more under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

cmake -S . -B build -G Ninja -DVREK_WERROR=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"
# The Debian package of that build, checked and installed into a fresh Debian 12 root.
bash scripts/check-package.sh build

cmake -S . -B build-sanitize -G Ninja -DVREK_WITH_QT=OFF -DVREK_SANITIZE=ON -DVREK_WERROR=ON
cmake --build build-sanitize -j "$jobs"
ctest --test-dir build-sanitize --output-on-failure -j "$jobs"
