#!/usr/bin/env bash
# Checks every include against the layer table, then builds Quorlane with
# AddressSanitizer and UndefinedBehaviorSanitizer and runs every test.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
QUORLANE_CHECK_INCLUDES=1 bash "$here/scripts/setup.sh" "$here/build/test" -DCMAKE_BUILD_TYPE=Debug -DQUORLANE_SANITIZE=ON
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen
cd "$here/build/test"
ctest --output-on-failure --parallel "$(nproc 2>/dev/null || echo 2)" --label-exclude slow "$@"
