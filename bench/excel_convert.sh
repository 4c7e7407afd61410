#!/usr/bin/env bash
# Benchmark: 1 M rows x 10 columns CSV -> XLSX and XLSX -> CSV from the command
# line, side by side with LibreOffice (soffice --headless --convert-to) and
# Gnumeric (ssconvert) doing the same conversions. Reports wall time and peak memory.
# Usage: bench/excel_convert.sh [rows]   (default 1000000; QUORLANE_EXE=path skips the Release build)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
rows="${1:-1000000}"
build="$here/build/release"
work="$(mktemp -d /tmp/quorlane-bench.XXXXXX)"
trap 'rm -rf "$work"' EXIT

exe="${QUORLANE_EXE:-}"
if [ -z "$exe" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORLANE_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build" --parallel "${JOBS:-2}" --target quorlane >/dev/null
  exe="$build/app/quorlane"
fi

/usr/bin/python3 - "$work/data.csv" "$rows" <<'PY'
import csv, sys
with open(sys.argv[1], 'w', newline='', encoding='utf-8') as f:
    w = csv.writer(f, lineterminator='\n')
    w.writerow(['id', 'name', 'amount', 'ratio', 'day', 'flag', 'city', 'code', 'count', 'note'])
    cities = ['Paris', 'Zürich', 'Kraków', 'Łódź']
    for r in range(1, int(sys.argv[2]) + 1):
        w.writerow([r, 'name %d' % (r % 5000), r * 1.25, round(1.0 / r, 9), '2024-%02d-%02d' % (r % 12 + 1, r % 28 + 1),
                    'true' if r % 2 else 'false', cities[r % 4], 'C%07d' % r, r % 1000, 'note, "quoted"'])
PY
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

results=()
measure() {  # measure <name> <command...>: wall time and peak resident memory
  local name="$1"; shift
  /usr/bin/time -v -o "$work/time.txt" "$@" >/dev/null 2>"$work/err.txt" || { echo "$name failed:"; tail -5 "$work/err.txt"; }
  local wall rss
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {n=split($2,p,":"); s=0; for(i=1;i<=n;i++) s=s*60+p[i]; print s}' "$work/time.txt")
  rss=$(awk -F': ' '/Maximum resident set size/ {printf "%.1f", $2/1024}' "$work/time.txt")
  results+=("$name|$wall|$rss")
}

profile="file://$work/lo-profile"
mkdir -p "$work/lo" "$work/lo2"
# LibreOffice's first start builds its profile; that start is not measured.
soffice -env:UserInstallation="$profile" --headless --terminate_after_init >/dev/null 2>&1 || true

measure "quorlane csv->xlsx" "$exe" session="$work/to.qlx" logfile="$work/to.log"
measure "soffice csv->xlsx" soffice -env:UserInstallation="$profile" --headless --convert-to xlsx --outdir "$work/lo" "$work/data.csv"
measure "ssconvert csv->xlsx" ssconvert -T Gnumeric_Excel:xlsx2 "$work/data.csv" "$work/g.xlsx"
measure "quorlane xlsx->csv" "$exe" session="$work/from.qlx" logfile="$work/from.log"
measure "soffice xlsx->csv" soffice -env:UserInstallation="$profile" --headless --convert-to csv --outdir "$work/lo2" "$work/q.xlsx"
measure "ssconvert xlsx->csv" ssconvert -T Gnumeric_stf:stf_csv "$work/q.xlsx" "$work/g.csv"

printf '%-24s %10s %12s\n' tool "wall s" "peak MiB"
for r in "${results[@]}"; do
  IFS='|' read -r n w p <<<"$r"
  printf '%-24s %10s %12s\n' "$n" "$w" "$p"
done
echo "rows read back: quorlane $(($(wc -l <"$work/q.csv") - 1)), soffice $(($(wc -l <"$work/lo2/q.csv") - 1)), ssconvert $(($(wc -l <"$work/g.csv") - 1))"
