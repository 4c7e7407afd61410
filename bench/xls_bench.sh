#!/usr/bin/env bash
# .xls writing and reading of 65,000 rows x 10 columns (half numbers, half texts),
# side by side with xlwt (write) and xlrd (read) in one run: time and peak memory.
#   bench/xls_bench.sh [rows]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
cd "$here"
bench_workdir bench
ROWS=${1:-65000}
OUT=build-bench/xls
mkdir -p "$OUT"
JOBS="${JOBS:-3}" bench_build build-bench xls_bench -DQUORLANE_BUILD_BENCH=ON
echo "== write"
bench_show build-bench/bench/xls_bench write "$OUT/ours.xls" "$ROWS"
bench_show /usr/bin/python3 -c '
import sys, time, xlwt
rows = int(sys.argv[2]); t = time.time()
wb = xlwt.Workbook(encoding="utf-8"); ws = wb.add_sheet("Data")
for r in range(rows):
    for c in range(10):
        ws.write(r, c, "text %d" % (r * 10 + c) if c % 2 else r * 1.25 + c)
wb.save(sys.argv[1])
print("xlwt write: %d cells in %.2f s" % (rows * 10, time.time() - t))' "$OUT/xlwt.xls" "$ROWS"
echo "== read (each its own file, then each the other one)"
for f in ours xlwt; do
  bench_show build-bench/bench/xls_bench read "$OUT/$f.xls"
  bench_show /usr/bin/python3 -c '
import sys, time, xlrd
t = time.time(); b = xlrd.open_workbook(sys.argv[1]); s = b.sheet_by_index(0)
n = sum(1 for r in range(s.nrows) for c in range(s.ncols) if s.cell_type(r, c) != 0)
print("xlrd read: %d cells in %.2f s" % (n, time.time() - t))' "$OUT/$f.xls"
done
