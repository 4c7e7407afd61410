#!/usr/bin/env bash
# Benchmark of the buffered text reader against `wc -l` on a generated file of
# at least 500 MB (kept in /tmp between runs). Not a test.
#
#   bench/text_reader.sh [size-in-MB]   (default 600)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
size_mb=${1:-600}
build=${QUORLANE_BENCH_BUILD:-$here/build-bench}
data=/tmp/quorlane-bench-text-${size_mb}mb.txt

bench_workdir bench
JOBS="${JOBS:-3}" bench_build "$build" text_reader_bench -DQUORLANE_BUILD_BENCH=ON
bench="$build/bench/text_reader_bench"

if [ ! -f "$data" ]; then
  echo "generating $data ..."
  # Mixed lines: ASCII CSV, UTF-8 text with multi-byte characters, CR LF ends.
  python3 - "$data" "$size_mb" <<'PY'
import sys, random
path, mb = sys.argv[1], int(sys.argv[2])
random.seed(1)
rows = []
for i in range(20000):
    name = random.choice(["Müller", "Łukasz", "山田太郎", "O'Brien", "Zoë", "Smith"])
    rows.append(f'{i},"{name}",{random.random():.6f},2024-01-{i % 28 + 1:02d},some free text here\r\n')
chunk = "".join(rows).encode("utf-8")
with open(path, "wb") as f:
    written = 0
    while written < mb * 1024 * 1024:
        f.write(chunk)
        written += len(chunk)
PY
fi

size=$(stat -c %s "$data")
echo "file: $data ($((size / 1048576)) MiB)"
cat "$data" >/dev/null  # warm the page cache so both sides read from memory

t0=$(date +%s.%N); wc_lines=$(wc -l <"$data"); t1=$(date +%s.%N)
wc_secs=$(echo "$t1 - $t0" | bc -l)
echo "wc -l: lines=$wc_lines seconds=$wc_secs lines_per_second=$(echo "$wc_lines / $wc_secs" | bc)"

run() {
  local out secs
  bench_once "$bench" "$data" "$@" >"$work/out.txt" || { cat "$work/err.txt"; return 1; }
  out=$(cat "$work/out.txt")
  secs=$(echo "$out" | sed -n 's/.*seconds=\([0-9.]*\).*/\1/p')
  echo "$out peak_rss_kb=$bench_peak_kib ratio_to_wc=$(echo "$secs / $wc_secs" | bc -l | cut -c1-5)"
}
echo "reader UTF-8 (auto detect):"; run ""
echo "reader Ansi:"; run "Ansi"
echo "line counter:"; run --count
