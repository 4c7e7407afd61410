#!/bin/sh
# .xls writing and reading of 65,000 rows x 10 columns (half numbers, half texts),
# side by side with xlwt (write) and xlrd (read) in one run: time and peak memory.
#   bench/xls_bench.sh [rows]
set -e
cd "$(dirname "$0")/.."
ROWS=${1:-65000}
OUT=build/release/xls-bench
mkdir -p "$OUT"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORLANE_BUILD_BENCH=ON -DQUORLANE_BUILD_TESTS=OFF >/dev/null
cmake --build build/release --parallel 2 --target xls_bench
echo "== write"
/usr/bin/time -f "  peak %M KB, %e s" build/release/bench/xls_bench write "$OUT/ours.xls" "$ROWS"
/usr/bin/time -f "  peak %M KB, %e s" /usr/bin/python3 -c '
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
  /usr/bin/time -f "  peak %M KB, %e s" build/release/bench/xls_bench read "$OUT/$f.xls"
  /usr/bin/time -f "  peak %M KB, %e s" /usr/bin/python3 -c '
import sys, time, xlrd
t = time.time(); b = xlrd.open_workbook(sys.argv[1]); s = b.sheet_by_index(0)
n = sum(1 for r in range(s.nrows) for c in range(s.ncols) if s.cell_type(r, c) != 0)
print("xlrd read: %d cells in %.2f s" % (n, time.time() - t))' "$OUT/$f.xls"
done
