#!/usr/bin/env bash
# Builds the benchmarks (Release) and runs the date benchmark: once at full
# size for throughput, once under callgrind on a smaller count for
# instructions per value.
#   bench/dates_bench.sh [count] [callgrind-count]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
cd "$here"
bench_workdir bench
COUNT=${1:-1000000}
CG_COUNT=${2:-20000}
JOBS="${JOBS:-3}" bench_build build-bench dates_bench -DQUORLANE_BUILD_BENCH=ON
BIN=build-bench/bench/dates_bench
"$BIN" "$COUNT"
if command -v valgrind >/dev/null 2>&1; then
    # Whole-program counts; the loop's share is the difference to a run that
    # only builds the values and the tables.
    OUT=$(mktemp -d)
    for mode in none detect parse; do
        valgrind --tool=callgrind --callgrind-out-file="$OUT/$mode.out" "$BIN" "$CG_COUNT" "$mode" >/dev/null 2>"$OUT/$mode.log"
    done
    base=$(awk '/^summary:/{print $2}' "$OUT/none.out")
    for mode in detect parse; do
        ir=$(awk '/^summary:/{print $2}' "$OUT/$mode.out")
        echo "callgrind $mode: $(( (ir - base) / CG_COUNT )) instructions per value (over $CG_COUNT values)"
    done
    rm -rf "$OUT"
else
    echo "valgrind not installed: no instruction counts"
fi
