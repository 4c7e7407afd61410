#!/usr/bin/env bash
# Installs the Debian packages Quorlane needs (only those missing), then
# configures and builds into the given folder. With --tests it also installs
# what the tests run against (GoogleTest and the peer programs) and the pinned
# npm packages of tests/peers (scripts/install-test-peers.sh).
# Usage: scripts/setup.sh [--tests] <build-dir> [extra cmake arguments...]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
tests=0
if [ "${1:-}" = "--tests" ]; then
  tests=1
  shift
fi
build="${1:?build folder}"
shift

# Building and running Quorlane: compiler and build tools, Qt (with its SQL
# drivers for SQLite, PostgreSQL and MySQL/MariaDB), zlib, SQLite, libcurl,
# OpenSSL, libssh, libbrotli (opened at run time to decode br downloads); Python
# runs a code generator of the build. iconv is glibc's.
build_packages=(g++ cmake ninja-build ccache lld pkg-config python3
                qt6-base-dev zlib1g-dev libsqlite3-dev libcurl4-openssl-dev libssl-dev libssh-dev
                libqt6sql6-sqlite libqt6sql6-psql libqt6sql6-mysql libbrotli1)
# What the tests add: GoogleTest, and the programs and files the tests check
# Quorlane against (LibreOffice, Gnumeric, Python readers and writers, xmllint,
# jq, rapper, Java for java.util.Properties, git, systemd-analyze and GLib's
# key file reader through python3-gi for the kinds of INI files, html5lib for
# HTML as browsers parse it, database servers, node and npm, an SSH server, a
# virtual X display),
# clang-format for the format check of changed lines, and the locales (a German
# one among them) that the tests of the user's number and date settings run under.
test_packages=(libgtest-dev libgmock-dev googletest libjpeg-dev
               libxml2-utils jq shared-mime-info iso-codes fontconfig-config nodejs npm
               sqlite3 postgresql-15 postgresql-client-15 mariadb-server mariadb-client
               raptor2-utils python3-rdflib default-jdk-headless git systemd python3-gi gir1.2-glib-2.0
               libreoffice-calc-nogui gnumeric python3-openpyxl python3-xlsxwriter
               python3-xlrd python3-xlwt python3-uno python3-html5lib
               xvfb
               python3-pil openssl clang-format-14
               openssh-server openssh-client
               locales-all)
packages=("${build_packages[@]}")
if [ "$tests" = 1 ]; then
  packages+=("${test_packages[@]}")
fi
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

# The npm packages the tests run as peers, at their pinned versions; reused
# from the cache folder when this version is there already.
if [ "$tests" = 1 ]; then
  bash "$here/scripts/install-test-peers.sh"
fi

# The include and size checks run before the build when asked (scripts/test.sh does).
if [ "${QUORLANE_CHECK_INCLUDES:-0}" = 1 ]; then
  /usr/bin/python3 "$here/scripts/check-includes.py"
  /usr/bin/python3 "$here/scripts/check-sizes.py"
fi

# On a cache miss ccache takes the included files from the compiler's depfile
# instead of running the preprocessor once more.
export CCACHE_DEPEND="${CCACHE_DEPEND:-1}"
# Paths under the repository are hashed relative to it, and the build folder
# is left out of the hash of objects with debug information, so that a clone in
# another folder hits the same cache entries (their debug information then
# names the folder of the clone that filled the cache).
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$here}"
if [ -z "${CCACHE_HASHDIR:-}" ]; then
  export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
fi
# QUORLANE_JOBS sets the number of build jobs (default: one per core);
# QUORLANE_TARGETS, when set, names the only targets to build (space-separated).
jobs="${QUORLANE_JOBS:-$(nproc 2>/dev/null || echo 2)}"
targets=()
[ -n "${QUORLANE_TARGETS:-}" ] && read -r -a targets <<<"$QUORLANE_TARGETS"
cmake -S "$here" -B "$build" -G Ninja "$@"
if [ ${#targets[@]} -gt 0 ]; then
  cmake --build "$build" --parallel "$jobs" --target "${targets[@]}"
else
  cmake --build "$build" --parallel "$jobs"
fi
