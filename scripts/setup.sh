#!/usr/bin/env bash
# Installs the Debian packages Quorlane needs (only those missing), then
# configures and builds into the given folder.
# Usage: scripts/setup.sh <build-dir> [extra cmake arguments...]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:?build folder}"
shift

packages=(g++ cmake ninja-build ccache pkg-config qt6-base-dev libgtest-dev libgmock-dev googletest
          zlib1g-dev libsqlite3-dev libcurl4-openssl-dev libssl-dev libjpeg-dev python3
          # Peer programs of the spreadsheet package tests.
          libreoffice-calc-nogui gnumeric python3-openpyxl python3-xlsxwriter)
# Node.js and npm (exceljs and SheetJS are installed by the tests into the build folder);
# a Node.js from elsewhere that already brings npm is kept.
command -v node >/dev/null 2>&1 || packages+=(nodejs)
command -v npm >/dev/null 2>&1 || packages+=(npm)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

jobs="$(nproc 2>/dev/null || echo 2)"
cmake -S "$here" -B "$build" -G Ninja "$@"
cmake --build "$build" --parallel "$jobs"
