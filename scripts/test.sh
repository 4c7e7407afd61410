#!/usr/bin/env bash
# Checks the format of every C++ file, the size of every function and file, and
# every include against the layer table, then builds Quorlane with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs every test.
# The database round trips (label "db") run against a PostgreSQL and a MariaDB
# server that this script starts on 127.0.0.1 and stops at the end.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# Every C++ file keeps the format of .clang-format (before the build, which takes long).
bash "$here/scripts/format-check.sh"
# The tests labelled slow are left out, and so are the programs only they run
# (configure with -DQUORLANE_SLOW_TESTS=ON to run them: ctest -L slow).
QUORLANE_CHECK_INCLUDES=1 bash "$here/scripts/setup.sh" --tests "$here/build/test" -DCMAKE_BUILD_TYPE=Debug -DQUORLANE_SANITIZE=ON \
  -DQUORLANE_SLOW_TESTS=OFF
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$here/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen

dbdir="$(mktemp -d "${TMPDIR:-/tmp}/quorlane-db.XXXXXX")"
trap 'bash "$here/scripts/stop-test-databases.sh" "$dbdir"; rm -rf "$dbdir"' EXIT
bash "$here/scripts/start-test-databases.sh" "$dbdir"
# shellcheck disable=SC1091
source "$dbdir/env"

cd "$here/build/test"
ctest --output-on-failure --parallel "$(nproc 2>/dev/null || echo 2)" --label-exclude slow "$@"
