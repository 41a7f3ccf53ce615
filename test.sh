#!/usr/bin/env bash
# Sets everything up on a fresh Debian machine, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh --fonts
./build.sh
cd build
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)"
