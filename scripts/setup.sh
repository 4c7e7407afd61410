#!/usr/bin/env bash
# Installs the Debian packages Quorlane needs (only those missing), then
# configures and builds into the given folder.
# Usage: scripts/setup.sh <build-dir> [extra cmake arguments...]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:?build folder}"
shift

packages=(g++ cmake ninja-build ccache lld pkg-config qt6-base-dev libgtest-dev libgmock-dev googletest
          zlib1g-dev libsqlite3-dev libcurl4-openssl-dev libssl-dev libjpeg-dev python3
          libxml2-utils jq shared-mime-info iso-codes fontconfig-config nodejs npm
          sqlite3 postgresql-15 postgresql-client-15 mariadb-server mariadb-client
          raptor2-utils python3-rdflib
          libreoffice-calc-nogui gnumeric python3-openpyxl python3-xlsxwriter
          python3-xlrd python3-xlwt python3-uno
          xvfb xauth
          python3-pil openssl jq
          libssh-dev openssh-server openssh-client libqt6sql6-sqlite libqt6sql6-psql libqt6sql6-mysql)
missing=()
for p in "${packages[@]}"; do
  # A node.js that brings its own npm (not Debian's) conflicts with Debian's npm.
  case "$p" in
    nodejs) command -v node >/dev/null && continue ;;
    npm) command -v npm >/dev/null && continue ;;
  esac
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The include check runs before the build when asked (scripts/test.sh does).
if [ "${QUORLANE_CHECK_INCLUDES:-0}" = 1 ]; then
  /usr/bin/python3 "$here/scripts/check-includes.py"
fi

# On a cache miss ccache takes the included files from the compiler's depfile
# instead of running the preprocessor once more.
export CCACHE_DEPEND="${CCACHE_DEPEND:-1}"
jobs="$(nproc 2>/dev/null || echo 2)"
cmake -S "$here" -B "$build" -G Ninja "$@"
cmake --build "$build" --parallel "$jobs"
