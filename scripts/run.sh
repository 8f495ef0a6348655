#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it on the current display.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja
cmake --build build --target vrek-tools vrx -j "$(nproc)"
exec build/app/vrek-tools "$@"
