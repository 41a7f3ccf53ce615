#!/usr/bin/env bash
# Sets everything up on a fresh Debian machine and starts the program.
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh --fonts
./build.sh
exec build/program/ICProject
