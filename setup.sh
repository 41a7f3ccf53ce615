#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need.
# Usage: ./setup.sh [--fonts]
set -euo pipefail
packages=(cmake g++ make pkg-config qt6-base-dev libqt6sql6-sqlite qt6-translations-l10n libsimpleini-dev libicu-dev
          libsqlite3-dev libcurl4-openssl-dev libxlsxwriter-dev libssl-dev libgtest-dev libgmock-dev libzip-dev sqlite3
          libpcsclite-dev pcscd libccid vsmartcard-vpcd xvfb openbox x11-utils)
if [ "${1:-}" = "--fonts" ]; then
  packages+=(fonts-noto-cjk)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
