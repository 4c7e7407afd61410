#!/usr/bin/env bash
# Benchmark: reading a 10-column .xlsx (written by xlsxwriter in constant-memory
# mode) into CSV from the command line, side by side with openpyxl read-only
# and the npm xlsx package doing the same. Reports wall time and peak memory.
# Usage: bench/xlsx_read.sh [rows]   (default 1000000; RUNS=n runs per tool, best wall time kept)
# The tools run in turns, pinned to the cores CORES (default 6,7). QUORLANE_BASE
# names a second quorlane binary (an earlier build) run beside the first; its
# output must be the same bytes.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
rows="${1:-1000000}"
build="$here/build/bench"
bench_workdir bench

# QUORLANE_EXE names a binary already built (the Release build is made otherwise).
exe="${QUORLANE_EXE:-}"
if [ -z "$exe" ]; then
  bench_build "$build" quorlane
  exe="$build/app/quorlane"
fi

/usr/bin/python3 - "$work/data.xlsx" "$rows" <<'PY'
import sys, datetime, xlsxwriter
wb = xlsxwriter.Workbook(sys.argv[1], {'constant_memory': True})
ws = wb.add_worksheet('Data')
date = wb.add_format({'num_format': 'yyyy-mm-dd'})
ws.write_row(0, 0, ['id', 'name', 'amount', 'ratio', 'when', 'flag', 'city', 'code', 'count', 'note'])
base = datetime.date(2000, 1, 1)
for r in range(1, int(sys.argv[2]) + 1):
    ws.write_number(r, 0, r)
    ws.write_string(r, 1, 'name %d' % (r % 5000))
    ws.write_number(r, 2, r * 1.25)
    ws.write_number(r, 3, 1.0 / r)
    ws.write_datetime(r, 4, base + datetime.timedelta(days=r % 9000), date)
    ws.write_boolean(r, 5, r % 2 == 0)
    ws.write_string(r, 6, ['Paris', 'Zürich', 'Kraków', 'Łódź'][r % 4])
    ws.write_string(r, 7, 'C%07d' % r)
    ws.write_number(r, 8, r % 1000)
    ws.write_string(r, 9, 'note with "quotes", commas')
wb.close()
PY
echo "Input: $rows rows x 10 columns, $(du -h "$work/data.xlsx" | cut -f1)"

cat >"$work/read.qlx" <<QLX
[Convert]
ConvertType=FileToFile
SourceType=Excel
DestType=Csv
SourceFile=$work/data.xlsx
Sheet=Data
Header=-1
DestFile=$work/q.csv
Encoding=UTF-8
DestDelimiter=,
DestQuotedBy="
DestHeader=-1
ErrorsToAllow=0
QLX

cat >"$work/peer_openpyxl.py" <<'PY'
import csv, sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1], read_only=True).worksheets[0]
with open(sys.argv[2], 'w', newline='', encoding='utf-8') as f:
    w = csv.writer(f)
    for row in ws.iter_rows(values_only=True):
        w.writerow(row)
PY

sheetjs=""
if (cd "$work" && npm install --silent --no-audit --no-fund xlsx@0.18 >/dev/null 2>&1); then
  cat >"$work/sheetjs.js" <<'JS'
const XLSX = require(process.argv[4] + '/node_modules/xlsx');
const wb = XLSX.readFile(process.argv[2], { dense: true });
require('fs').writeFileSync(process.argv[3], XLSX.utils.sheet_to_csv(wb.Sheets[wb.SheetNames[0]]));
JS
  sheetjs="node $work/sheetjs.js"
else
  echo "note: the npm xlsx package did not install; SheetJS skipped"
fi

bench_runs=1

bench_add "quorlane xlsx->csv" "$exe" session="$work/read.qlx" logfile="$work/read.log"
if [ -n "${QUORLANE_BASE:-}" ]; then
  sed "s#^DestFile=.*#DestFile=$work/base.csv#" "$work/read.qlx" >"$work/base.qlx"
  bench_add "quorlane (base) xlsx->csv" "$QUORLANE_BASE" session="$work/base.qlx" logfile="$work/base.log"
fi
bench_add "openpyxl read-only xlsx->csv" /usr/bin/python3 "$work/peer_openpyxl.py" "$work/data.xlsx" "$work/o.csv"
if [ -n "$sheetjs" ]; then
  bench_add "sheetjs xlsx->csv" $sheetjs "$work/data.xlsx" "$work/s.csv" "$work"
fi
bench_alternate

bench_table "" none
echo "quorlane rows written: $(($(wc -l <"$work/q.csv") - 1))"
if [ -n "${QUORLANE_BASE:-}" ]; then
  if cmp -s "$work/q.csv" "$work/base.csv"; then echo "output: same bytes as the base"; else echo "output: DIFFERS from the base"; fi
fi
