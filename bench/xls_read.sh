#!/usr/bin/env bash
# Benchmark: XLS -> CSV of ROWS x 10 columns (default 65,000) from the command
# line, beside xlrd writing the same CSV, on workbooks made by xlwt (texts and
# numbers as written) and by LibreOffice (the CSV opened and saved as .xls).
# Wall time and peak memory; every command pinned to the same cores CORES
# (default 6,7), the commands of a workbook in turns, RUNS rounds (default 3),
# the best time and largest peak kept. WORKBOOKS=dir keeps the made workbooks
# there between runs.
# Usage: bench/xls_read.sh [rows]   (QUORLANE_EXE=path skips the Release build)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
rows="${1:-65000}"
export CORES="${CORES:-6,7}"
bench_runs=3
bench_workdir xls-read
bench_quorlane "$here/build/rel"
books="${WORKBOOKS:-$work}"
mkdir -p "$books"

if [ ! -f "$books/xlwt-$rows.xls" ] || [ ! -f "$books/lo-$rows.xls" ]; then
  bench_workbook_csv "$work/data.csv" "$rows"
  /usr/bin/python3 - "$work/data.csv" "$books/xlwt-$rows.xls" <<'PY'
import csv, sys, xlwt
wb = xlwt.Workbook(encoding='utf-8')
ws = wb.add_sheet('Data')
with open(sys.argv[1], newline='', encoding='utf-8') as f:
    for r, row in enumerate(csv.reader(f)):
        for c, v in enumerate(row):
            try:
                ws.write(r, c, float(v) if r and c in (0, 2, 3, 8) else v)
            except ValueError:
                ws.write(r, c, v)
wb.save(sys.argv[2])
PY
  soffice -env:UserInstallation="file://$work/lo-profile" --headless --infilter=CSV:44,34,76 --convert-to xls --outdir "$work/lo" \
    "$work/data.csv" >/dev/null 2>&1
  mv "$work/lo/data.xls" "$books/lo-$rows.xls"
fi

cat >"$work/xlrd_read.py" <<'PY'
import csv, sys, xlrd
sh = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)
with open(sys.argv[2], 'w', newline='', encoding='utf-8') as f:
    w = csv.writer(f, lineterminator='\n')
    for r in range(sh.nrows):
        w.writerow(sh.row_values(r))
PY
for kind in xlwt lo; do
  book="$books/$kind-$rows.xls"
  sheet=$(/usr/bin/python3 -c 'import sys, xlrd; print(xlrd.open_workbook(sys.argv[1], on_demand=True).sheet_names()[0])' "$book")
  { printf '[Convert]\nConvertType=FileToFile\nSourceType=Excel\nSourceFile=%s\nSheet=%s\nHeader=-1\n' "$book" "$sheet"
    printf 'DestType=Csv\nDestFile=%s\nEncoding=UTF-8\nDestDelimiter=,\nDestQuotedBy="\nDestHeader=-1\n' "$work/$kind.csv"
    printf 'LoadRowsType=All\nErrorsToAllow=0\n'; } >"$work/$kind.qlx"
  bench_add "$kind quorlane" "$exe" session="$work/$kind.qlx" logfile="$work/$kind.log"
  bench_add "$kind xlrd" /usr/bin/python3 "$work/xlrd_read.py" "$book" "$work/$kind-xlrd.csv"
  bench_alternate
done
bench_base() { echo "${1%% *} quorlane"; }
bench_table "time/quorlane" this/base
for kind in xlwt lo; do
  echo "$kind: $(du -h "$books/$kind-$rows.xls" | cut -f1) workbook, CSV lines quorlane $(wc -l <"$work/$kind.csv"), xlrd $(wc -l <"$work/$kind-xlrd.csv")"
done
