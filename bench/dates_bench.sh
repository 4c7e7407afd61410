#!/bin/sh
# Builds the benchmarks (Release) and runs the date benchmark: once at full
# size for throughput, once under callgrind on a smaller count for
# instructions per value.
#   bench/dates_bench.sh [count] [callgrind-count]
set -e
cd "$(dirname "$0")/.."
COUNT=${1:-1000000}
CG_COUNT=${2:-20000}
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORLANE_BUILD_BENCH=ON -DQUORLANE_BUILD_TESTS=OFF >/dev/null
cmake --build build-bench --target dates_bench
BIN=build-bench/bench/dates_bench
"$BIN" "$COUNT"
if command -v valgrind >/dev/null 2>&1; then
    OUT=$(mktemp -d)
    for fn in BenchDetect BenchParse; do
        valgrind --tool=callgrind --callgrind-out-file="$OUT/$fn.out" --toggle-collect="*$fn*" "$BIN" "$CG_COUNT" >/dev/null 2>"$OUT/$fn.log"
        IR=$(grep -E '^summary:|^totals:' "$OUT/$fn.out" | head -1 | awk '{print $2}')
        echo "callgrind $fn: $IR instructions over $CG_COUNT values = $((IR / CG_COUNT)) per value"
    done
    rm -rf "$OUT"
else
    echo "valgrind not installed: no instruction counts"
fi
