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
          raptor2-utils python3-rdflib)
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
