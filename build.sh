#!/usr/bin/env bash
# Builds the program, its tools and tests into build/ and lays out build/program/.
set -euo pipefail
cd "$(dirname "$0")"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
