#!/usr/bin/env bash
# Benchmark: 1 M rows x 10 columns CSV -> XLSX and XLSX -> CSV from the command
# line, side by side with LibreOffice (soffice --headless --convert-to) and
# Gnumeric (ssconvert) doing the same conversions. Reports wall time and peak memory.
# Usage: bench/excel_convert.sh [rows]   (default 1000000; QUORLANE_EXE=path skips the Release build)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
rows="${1:-1000000}"
bench_workdir excel

exe="${QUORLANE_EXE:-}"
if [ -z "$exe" ]; then
  JOBS="${JOBS:-2}" bench_build "$here/build/release" quorlane
  exe="$here/build/release/app/quorlane"
fi

bench_workbook_csv "$work/data.csv" "$rows"
echo "Input: $rows rows x 10 columns, $(du -h "$work/data.csv" | cut -f1) CSV"

session() {  # session <file> <source keys> <dest keys>
  { echo "[Convert]"; echo "ConvertType=FileToFile"; echo "$2"; echo "$3"
    echo "LoadRowsType=All"; echo "ErrorsToAllow=0"; } >"$1"
}
session "$work/to.qlx" "SourceType=Csv
SourceFile=$work/data.csv
SourceEncodingName=UTF-8
TxtStartRow=1
SourceDelimiter=,
SourceQuotedBy=\"
SourceHeader=-1" "DestType=Excel
DestFile=$work/q.xlsx
SheetName=Data
SaveType=Replace
RecordLimit=0
ReplaceExistFile=-1"
session "$work/from.qlx" "SourceType=Excel
SourceFile=$work/q.xlsx
Sheet=Data
Header=-1" "DestType=Csv
DestFile=$work/q.csv
Encoding=UTF-8
DestDelimiter=,
DestQuotedBy=\"
DestHeader=-1"

profile="file://$work/lo-profile"
mkdir -p "$work/lo" "$work/lo2"
# LibreOffice's first start builds its profile; that start is not measured.
soffice -env:UserInstallation="$profile" --headless --terminate_after_init >/dev/null 2>&1 || true

bench_measure "quorlane csv->xlsx" "$exe" session="$work/to.qlx" logfile="$work/to.log"
bench_measure "soffice csv->xlsx" soffice -env:UserInstallation="$profile" --headless --convert-to xlsx --outdir "$work/lo" "$work/data.csv"
bench_measure "ssconvert csv->xlsx" ssconvert -T Gnumeric_Excel:xlsx2 "$work/data.csv" "$work/g.xlsx"
bench_measure "quorlane xlsx->csv" "$exe" session="$work/from.qlx" logfile="$work/from.log"
bench_measure "soffice xlsx->csv" soffice -env:UserInstallation="$profile" --headless --convert-to csv --outdir "$work/lo2" "$work/q.xlsx"
bench_measure "ssconvert xlsx->csv" ssconvert -T Gnumeric_stf:stf_csv "$work/q.xlsx" "$work/g.csv"

bench_table "" none
echo "rows read back: quorlane $(($(wc -l <"$work/q.csv") - 1)), soffice $(($(wc -l <"$work/lo2/q.csv") - 1)), ssconvert $(($(wc -l <"$work/g.csv") - 1))"
