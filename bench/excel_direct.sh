#!/usr/bin/env bash
# Benchmark: workbooks written and read by the Excel destination and source,
# beside the tools a user would pick instead. Time and peak memory of
#   CSV -> XLSX and XLSX -> CSV of ROWS x 10 (default 1,000,000), and
#   CSV -> XLS and XLS -> CSV of XLS_ROWS x 10 (default 65,000),
# for quorlane, LibreOffice (soffice), Gnumeric (ssconvert), xlsxwriter
# (constant_memory), openpyxl (read_only), SheetJS, xlwt and xlrd.
# The reading jobs also run with [Excel] DirectRead=0 ("quorlane-store"): the
# source then reads the workbook into the cell store, as before direct reading;
# "quorlane-counted" reads the .xlsx with its dimension element taken out, so
# the direct read counts the sheet in a first pass before streaming it.
# XLSX_READ_ONLY=1 runs the XLSX -> CSV jobs only.
# Every command runs pinned to the same two cores (CORES, default 6,7), the
# commands of a job in turns, RUNS rounds (default 3); LibreOffice, Gnumeric,
# xlsxwriter, openpyxl and SheetJS take minutes a run at 1 M rows and run in the
# first SLOW_RUNS rounds only (default all). The table shows the best time and
# the largest peak.
# Usage: bench/excel_direct.sh [rows] [xls rows]   (QUORLANE_EXE=path skips the Release build)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
rows="${1:-1000000}"
xls_rows="${2:-65000}"
export CORES="${CORES:-6,7}"
cores="$CORES"
bench_runs=3
bench_workdir excel-direct

exe="${QUORLANE_EXE:-}"
if [ -z "$exe" ]; then
  JOBS="${JOBS:-2}" bench_build "$here/build/rel" quorlane
  exe="$here/build/rel/app/quorlane"
fi
node_path="$(/usr/bin/python3 -c 'import sys; sys.path.insert(0, sys.argv[1]); import peers; print(peers.node_modules())' "$here/tests/support")"

bench_workbook_csv "$work/data.csv" "$rows"
bench_workbook_csv "$work/small.csv" "$xls_rows"
echo "Input: $rows rows x 10 columns ($(du -h "$work/data.csv" | cut -f1) CSV); .xls: $xls_rows rows"

session() {  # session <file> <source keys> <dest keys>
  { echo "[Convert]"; echo "ConvertType=FileToFile"; echo "$2"; echo "$3"
    echo "LoadRowsType=All"; echo "ErrorsToAllow=0"; } >"$1"
}
to_excel() {  # to_excel <session> <csv> <workbook>
  session "$1" "SourceType=Csv
SourceFile=$2
SourceEncodingName=UTF-8
TxtStartRow=1
SourceDelimiter=,
SourceQuotedBy=\"
SourceHeader=-1" "DestType=Excel
DestFile=$3
SheetName=Data
SaveType=Replace
RecordLimit=0
ReplaceExistFile=-1"
}
from_excel() {  # from_excel <session> <workbook> <csv>
  session "$1" "SourceType=Excel
SourceFile=$2
Sheet=Data
Header=-1" "DestType=Csv
DestFile=$3
Encoding=UTF-8
DestDelimiter=,
DestQuotedBy=\"
DestHeader=-1"
}
to_excel "$work/to.qlx" "$work/data.csv" "$work/q.xlsx"
from_excel "$work/from.qlx" "$work/q.xlsx" "$work/q.csv"
from_excel "$work/from-counted.qlx" "$work/q-counted.xlsx" "$work/q-counted.csv"
to_excel "$work/to-xls.qlx" "$work/small.csv" "$work/q.xls"
from_excel "$work/from-xls.qlx" "$work/q.xls" "$work/q-xls.csv"

cat >"$work/xlsxwriter_write.py" <<'PY'
import csv, sys, xlsxwriter
wb = xlsxwriter.Workbook(sys.argv[2], {'constant_memory': True})
ws = wb.add_worksheet('Data')
with open(sys.argv[1], newline='', encoding='utf-8') as f:
    for r, row in enumerate(csv.reader(f)):
        ws.write_row(r, 0, row)
wb.close()
PY
cat >"$work/openpyxl_read.py" <<'PY'
import csv, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1], read_only=True)
with open(sys.argv[2], 'w', newline='', encoding='utf-8') as f:
    w = csv.writer(f, lineterminator='\n')
    for row in wb['Data'].iter_rows(values_only=True):
        w.writerow(['' if v is None else v for v in row])
PY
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
cat >"$work/xlrd_read.py" <<'PY'
import csv, sys, xlrd
sh = xlrd.open_workbook(sys.argv[1]).sheet_by_name('Data')
with open(sys.argv[2], 'w', newline='', encoding='utf-8') as f:
    w = csv.writer(f, lineterminator='\n')
    for r in range(sh.nrows):
        w.writerow(sh.row_values(r))
PY
cat >"$work/sheetjs.js" <<'JS'
const XLSX = require('xlsx');
const fs = require('fs');
const [mode, from, to] = process.argv.slice(2);
if (mode === 'write') {
  const wb = XLSX.read(fs.readFileSync(from, 'utf8'), {type: 'string', raw: true, dense: true});
  wb.SheetNames[0] = 'Data';
  wb.Sheets['Data'] = wb.Sheets[Object.keys(wb.Sheets)[0]];
  XLSX.writeFile(wb, to, {compression: true});
} else {
  const wb = XLSX.readFile(from, {dense: true});
  fs.writeFileSync(to, XLSX.utils.sheet_to_csv(wb.Sheets['Data']));
}
JS

strip_dimension() {  # strip_dimension <workbook> <copy without its sheets' dimension elements>
  /usr/bin/python3 - "$1" "$2" <<'PY'
import re, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as src, zipfile.ZipFile(sys.argv[2], 'w', zipfile.ZIP_DEFLATED) as dst:
    for info in src.infolist():
        data = src.read(info.filename)
        if info.filename.startswith('xl/worksheets/sheet'):
            data = re.sub(rb'<dimension [^>]*/>', b'', data)
        dst.writestr(info, data)
PY
}

profile="file://$work/lo-profile"
mkdir -p "$work/lo" "$work/lo2" "$work/lo3" "$work/lo4"
soffice -env:UserInstallation="$profile" --headless --terminate_after_init >/dev/null 2>&1 || true
mkdir -p "$work/store-data/Quorlane"
printf '[Excel]\nDirectRead=0\n' >"$work/store-data/Quorlane/config.ini"
store=(env XDG_DATA_HOME="$work/store-data")
run_node=(env NODE_PATH="$node_path" node --max-old-space-size=16384)
lo=(soffice -env:UserInstallation="$profile" --headless)

# Each job's commands run in turns; the peers run in the first SLOW_RUNS rounds only.
if [ -n "${XLSX_READ_ONLY:-}" ]; then
  taskset -c "$cores" "$exe" session="$work/to.qlx" logfile="$work/to.log"
else
  bench_add "csv->xlsx quorlane" "$exe" session="$work/to.qlx" logfile="$work/to.log"
  bench_add_slow "csv->xlsx soffice" "${lo[@]}" --convert-to xlsx --outdir "$work/lo" "$work/data.csv"
  bench_add_slow "csv->xlsx ssconvert" ssconvert -T Gnumeric_Excel:xlsx2 "$work/data.csv" "$work/g.xlsx"
  bench_add_slow "csv->xlsx xlsxwriter" /usr/bin/python3 "$work/xlsxwriter_write.py" "$work/data.csv" "$work/x.xlsx"
  bench_add_slow "csv->xlsx sheetjs" "${run_node[@]}" "$work/sheetjs.js" write "$work/data.csv" "$work/s.xlsx"
  bench_alternate
fi
strip_dimension "$work/q.xlsx" "$work/q-counted.xlsx"
bench_add "xlsx->csv quorlane" "$exe" session="$work/from.qlx" logfile="$work/from.log"
bench_add "xlsx->csv quorlane-store" "${store[@]}" "$exe" session="$work/from.qlx" logfile="$work/from-store.log"
bench_add "xlsx->csv quorlane-counted" "$exe" session="$work/from-counted.qlx" logfile="$work/from-counted.log"
bench_add_slow "xlsx->csv soffice" "${lo[@]}" --convert-to csv --outdir "$work/lo2" "$work/q.xlsx"
bench_add_slow "xlsx->csv ssconvert" ssconvert -T Gnumeric_stf:stf_csv "$work/q.xlsx" "$work/g.csv"
bench_add_slow "xlsx->csv openpyxl" /usr/bin/python3 "$work/openpyxl_read.py" "$work/q.xlsx" "$work/o.csv"
bench_add_slow "xlsx->csv sheetjs" "${run_node[@]}" "$work/sheetjs.js" read "$work/q.xlsx" "$work/s.csv"
bench_alternate
if [ -z "${XLSX_READ_ONLY:-}" ]; then
  bench_add "csv->xls quorlane" "$exe" session="$work/to-xls.qlx" logfile="$work/to-xls.log"
  bench_add_slow "csv->xls soffice" "${lo[@]}" --convert-to xls --outdir "$work/lo3" "$work/small.csv"
  bench_add_slow "csv->xls ssconvert" ssconvert -T Gnumeric_Excel:excel_biff8 "$work/small.csv" "$work/g.xls"
  bench_add "csv->xls xlwt" /usr/bin/python3 "$work/xlwt_write.py" "$work/small.csv" "$work/w.xls"
  bench_alternate
  bench_add "xls->csv quorlane" "$exe" session="$work/from-xls.qlx" logfile="$work/from-xls.log"
  bench_add "xls->csv quorlane-store" "${store[@]}" "$exe" session="$work/from-xls.qlx" logfile="$work/from-xls-store.log"
  bench_add_slow "xls->csv soffice" "${lo[@]}" --convert-to csv --outdir "$work/lo4" "$work/q.xls"
  bench_add_slow "xls->csv ssconvert" ssconvert -T Gnumeric_stf:stf_csv "$work/q.xls" "$work/g-xls.csv"
  bench_add "xls->csv xlrd" /usr/bin/python3 "$work/xlrd_read.py" "$work/q.xls" "$work/r.csv"
  bench_alternate
fi

# Each job's ratio is against quorlane's time for it.
bench_base() { echo "${1%% *} quorlane"; }
bench_table "time/quorlane" this/base
cmp -s "$work/q.csv" "$work/q-counted.csv" && echo "xlsx -> csv: one pass and counted first give the same bytes"
if [ -z "${XLSX_READ_ONLY:-}" ]; then
  echo "rows read back: quorlane $(($(wc -l <"$work/q.csv") - 1)) of $rows (xlsx), $(($(wc -l <"$work/q-xls.csv") - 1)) of $xls_rows (xls)"
fi
# A peer that reads nothing and still exits 0 (SheetJS on a large sheet) shows here: the data lines each wrote.
lines() { [ -f "$1" ] && /usr/bin/python3 -c 'import sys; print(sum(1 for l in open(sys.argv[1], "rb") if l.strip()))' "$1" || echo none; }
echo "lines written from the .xlsx: soffice $(lines "$work/lo2/q.csv"), ssconvert $(lines "$work/g.csv")," \
  "openpyxl $(lines "$work/o.csv"), sheetjs $(lines "$work/s.csv") (quorlane $(lines "$work/q.csv"), with its header)"
