#!/usr/bin/env bash
# Benchmark: CSV -> XLS of ROWS x 10 columns (default 65,000) from the command
# line, beside xlwt writing the same rows (all values as texts, as a script
# reading the CSV would) and, with SOFFICE=1, LibreOffice. Wall time and peak
# memory; every command pinned to the same cores CORES (default 6,7), the
# commands in turns, RUNS rounds (default 3), the best time and largest peak kept.
# Usage: bench/xls_convert.sh [rows]   (QUORLANE_EXE=path skips the Release build)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
rows="${1:-65000}"
export CORES="${CORES:-6,7}"
bench_runs=3
bench_workdir xls-convert
bench_quorlane "$here/build/rel"

bench_workbook_csv "$work/data.csv" "$rows"
echo "Input: $rows rows x 10 columns ($(du -h "$work/data.csv" | cut -f1) CSV)"
{
  printf '[Convert]\nConvertType=FileToFile\nSourceType=Csv\nSourceFile=%s\n' "$work/data.csv"
  printf 'SourceEncodingName=UTF-8\nTxtStartRow=1\nSourceDelimiter=,\nSourceQuotedBy="\nSourceHeader=-1\n'
  printf 'DestType=Excel\nDestFile=%s\nSheetName=Data\nSaveType=Replace\nRecordLimit=0\n' "$work/q.xls"
  printf 'ReplaceExistFile=-1\nLoadRowsType=All\nErrorsToAllow=0\n'
} >"$work/to-xls.qlx"
cat >"$work/xlwt_write.py" <<'PY'
import csv, sys, xlwt
wb = xlwt.Workbook()
ws = wb.add_sheet('Data')
with open(sys.argv[1], newline='', encoding='utf-8') as f:
    for r, row in enumerate(csv.reader(f)):
        for c, v in enumerate(row):
            ws.write(r, c, v)
wb.save(sys.argv[2])
PY

bench_add "csv->xls quorlane" "$exe" session="$work/to-xls.qlx" logfile="$work/to-xls.log"
bench_add "csv->xls xlwt" /usr/bin/python3 "$work/xlwt_write.py" "$work/data.csv" "$work/w.xls"
if [ -n "${SOFFICE:-}" ]; then
  soffice -env:UserInstallation="file://$work/lo-profile" --headless --terminate_after_init >/dev/null 2>&1 || true
  bench_add "csv->xls soffice" soffice -env:UserInstallation="file://$work/lo-profile" --headless \
    --convert-to xls --outdir "$work/lo" "$work/data.csv"
fi
bench_alternate
bench_table "time/quorlane" this/base
# The workbook holds every row: xlrd counts them.
/usr/bin/python3 -c 'import sys, xlrd; s = xlrd.open_workbook(sys.argv[1]).sheet_by_name("Data"); print("rows read back by xlrd: %d of %d (with the header)" % (s.nrows, int(sys.argv[2]) + 1))' "$work/q.xls" "$rows"
