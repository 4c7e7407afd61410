#!/usr/bin/env bash
# .xlsx writing of 1,000,000 rows x 10 columns (half numbers, half texts), side
# by side with xlsxwriter in constant-memory mode and the npm xlsx package, in
# one run: time and peak memory.
#   bench/xlsx_write_bench.sh [rows]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
cd "$here"
bench_workdir bench
ROWS=${1:-1000000}
OUT=build-bench/xlsx
mkdir -p "$OUT"
JOBS="${JOBS:-3}" bench_build build-bench xlsx_write_bench -DQUORLANE_BUILD_BENCH=ON
echo "== write $ROWS rows x 10"
bench_show build-bench/bench/xlsx_write_bench "$OUT/ours.xlsx" "$ROWS"
bench_show /usr/bin/python3 -c '
import sys, time, xlsxwriter
rows = int(sys.argv[2]); t = time.time()
wb = xlsxwriter.Workbook(sys.argv[1], {"constant_memory": True}); ws = wb.add_worksheet("Data")
for r in range(rows):
    for c in range(10):
        ws.write(r, c, "text %d" % (r * 10 + c) if c % 2 else r * 1.25 + c)
wb.close()
print("xlsxwriter (constant_memory): %d cells in %.2f s" % (rows * 10, time.time() - t))' "$OUT/xlsxwriter.xlsx" "$ROWS"
NPM="$OUT/npm"
[ -f "$NPM/node_modules/xlsx/package.json" ] || npm install --no-audit --no-fund --prefix "$NPM" xlsx >/dev/null
(cd "$NPM" && bench_show node --max-old-space-size=8192 -e '
const X = require("xlsx"); const rows = +process.argv[2]; const t = Date.now();
const aoa = [];
for (let r = 0; r < rows; ++r) { const row = []; for (let c = 0; c < 10; ++c) row.push(c % 2 ? "text " + (r * 10 + c) : r * 1.25 + c); aoa.push(row); }
const wb = X.utils.book_new(); X.utils.book_append_sheet(wb, X.utils.aoa_to_sheet(aoa), "Data");
X.writeFile(wb, process.argv[1]);
console.log("npm xlsx: " + rows * 10 + " cells in " + (Date.now() - t) / 1000 + " s");' "$(pwd)/../sheetjs.xlsx" "$ROWS")
ls -l "$OUT"/*.xlsx
