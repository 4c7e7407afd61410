#!/usr/bin/env bash
# Every comparison of quorlane with the tool a user would pick instead, in one
# table: delimited text (convert_csv.sh, and the five files of
# convert_speed.sh against DuckDB at one thread and at one thread per core of
# CORES), JSON (convert_json.sh), XML (xml_convert.sh), RDF (rdf_convert.sh),
# SQL scripts and their load (convert_sql.sh) and the workbooks
# (excel_direct.sh). Each script pins every command of a comparison to the
# same cores and runs them in turns, RUNS rounds. Then the peak memory of one
# long value (long_value_memory.sh), and how the cost grows: time and peak
# memory of quorlane for delimited text, XLSX and JSON at each size of GROWTH.
# Usage: bench/all.sh
#   ROWS=n       records of every comparison (default 1000000; ROWS=100000 is a quick look)
#   EXCEL_ROWS=n rows of the .xlsx jobs (default ROWS)
#   XLS_ROWS=n   rows of the .xls jobs (default the smaller of EXCEL_ROWS and 65000)
#   SLOW_RUNS=n  rounds of the workbook peers that take minutes a run (LibreOffice,
#                Gnumeric, xlsxwriter, openpyxl, SheetJS; default RUNS)
#   GROWTH="..." the sizes of the growth table (default "100000 1000000 5000000"; empty skips it)
#   RUNS=n       rounds per comparison (default 3); CORES=a,b the cores (default 6,7)
#   ONLY="csv speed json xml rdf sql excel long"  the comparisons to run (default all)
#   JSON_PEERS="duckdb mlr"  the JSON peers beside jq (default duckdb)
#   XML_WHOLE_DOCUMENT=1     adds quorlane with the whole XML document loaded
#   QUORLANE_EXE=path uses that binary instead of a Release build in build/rel;
#   DUCKDB_DIR=folder keeps the npm DuckDB between runs
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
rows="${ROWS:-1000000}"
excel_rows="${EXCEL_ROWS:-$rows}"
xls_rows="${XLS_ROWS:-$((excel_rows < 65000 ? excel_rows : 65000))}"
growth="${GROWTH-100000 1000000 5000000}"
only="${ONLY:-csv speed json xml rdf sql excel long}"
export CORES="${CORES:-6,7}" RUNS="${RUNS:-3}"
bench_workdir all

bench_quorlane "$here/build/rel"
export QUORLANE_EXE="$exe"
export DUCKDB_DIR="${DUCKDB_DIR:-$work/duck}"
bench_duckdb "$DUCKDB_DIR" || echo "note: @duckdb/node-api did not install; DuckDB skipped"
scale=$(awk -v r="$rows" 'BEGIN{print r / 1000000}')
echo "quorlane: $exe; cores $CORES; $RUNS rounds; $rows records ($excel_rows for .xlsx, $xls_rows for .xls)"

# run <name> <script> <arguments...>: runs one script, its output kept in
# $work/<n>-<name>.out, numbered so that the table follows the order of the runs.
runs_done=0
run() {
  local name="$1" script="$2"
  shift 2
  [[ " $only " == *" $name "* ]] || return 0
  runs_done=$((runs_done + 1))
  echo "== $script $*"
  bash "$here/bench/$script" "$@" 2>&1 | tee "$work/$runs_done-$name.out" || echo "$script failed"
}
run csv convert_csv.sh "$rows"
QUORLANE="$exe" run speed convert_speed.sh "$work/files" "$scale"
rm -rf "$work/files"
PEERS="${JSON_PEERS:-duckdb}" run json convert_json.sh "$rows"
WHOLE_DOCUMENT="${XML_WHOLE_DOCUMENT:-0}" run xml xml_convert.sh "$rows"
run rdf rdf_convert.sh "$rows"
run sql convert_sql.sh "$rows"
run excel excel_direct.sh "$excel_rows" "$xls_rows"

# The rows of the scripts' closing tables: "<job> <tool...> <wall> <peak> <ratio>".
rows_of() {
  awk '/^tool +wall s/ {t=1; next} t && NF >= 4 && $1 ~ /->/ {
         tool=$2; for (i=3; i<=NF-3; i++) tool=tool " " $i
         print $1 "|" tool "|" $(NF-2) "|" $(NF-1) }' "$@"
}
shopt -s nullglob
outs=("$work"/*.out)
rows_of "${outs[@]}" >"$work/rows.txt"

echo
echo "== quorlane beside its peers (time and peak memory; ratio = quorlane / peer, below 1 means quorlane is ahead)"
awk -F'|' -v rows="$rows" -v xlsx="$excel_rows" -v xls="$xls_rows" '
  function size(job) {
    if (job == "csv->xls" || job == "xls->csv") return xls
    if (job == "csv->xlsx" || job == "xlsx->csv") return xlsx
    if (job ~ /^wide1000/) return int(rows / 50) "x1000"
    if (job ~ /^narrow10m/) return 10 * rows "x1"
    if (job ~ /^rows5m/) return 5 * rows
    return job ~ /1\/10/ ? int(rows / 10) : rows
  }
  { job[NR]=$1; tool[NR]=$2; wall[NR]=$3; peak[NR]=$4; if ($2 == "quorlane") { qw[$1]=$3; qp[$1]=$4 } }
  END {
    printf "%-28s %9s %9s %9s  %-24s %9s %9s %8s %8s\n", "job", "size", "q s", "q MiB", "peer", "peer s", "peer MiB", "time x", "mem x"
    for (i = 1; i <= NR; i++) {
      j = job[i]
      if (tool[i] == "quorlane") {
        peers = 0
        for (k = 1; k <= NR; k++) if (job[k] == j && tool[k] != "quorlane") peers++
        if (!peers) printf "%-28s %9s %9s %9s  %-24s %9s %9s %8s %8s\n", j, size(j), qw[j], qp[j], "-", "-", "-", "-", "-"
        continue
      }
      if (!(j in qw)) continue
      printf "%-28s %9s %9s %9s  %-24s %9s %9s %8.2f %8.2f\n", j, size(j), qw[j], qp[j], tool[i], wall[i], peak[i],
             (wall[i] > 0 ? qw[j] / wall[i] : 0), (peak[i] > 0 ? qp[j] / peak[i] : 0)
    }
  }' "$work/rows.txt" | tee "$work/table.txt"

if [[ " $only " == *" long "* ]]; then
  echo
  echo "== peak memory of one long value (about 50 MB) -> CSV; ratio = peak / input (aim 3)"
  bash "$here/bench/long_value_memory.sh" 2>&1 | tee "$work/long.txt" || echo "long_value_memory.sh failed"
fi

[ -n "$growth" ] || exit 0

# How the cost grows: quorlane alone, pinned, best of RUNS, at each size.
session() {  # session <file> <lines of keys...>
  local file="$1"
  shift
  { echo "[Convert]"; echo "ConvertType=FileToFile"; printf '%s\n' "$@"; echo "ErrorsToAllow=0"; } >"$file"
}
csv_dest() { printf '%s\n' "DestFile=$1" "Encoding=UTF-8" "DestDelimiter=$2" "DestQuotedBy=\"" "DestHeader=-1"; }
csv_source() {
  printf '%s\n' "SourceType=Csv" "SourceFile=$1" "SourceEncodingName=UTF-8" "SourceDelimiter=," "SourceQuotedBy=\"" \
    "SourceHeader=-1"
}
# The most rows a worksheet holds, less the header.
xlsx_max=1048575
bench_results=()
for n in $growth; do
  g="$work/g$n"
  mkdir -p "$g"
  /usr/bin/python3 "$here/bench/gen_csv.py" "$g/data.csv" "$n"
  session "$g/tsv.qlx" "$(csv_source "$g/data.csv")" "DestType=Tsv" "$(csv_dest "$g/q.tsv" TAB)"
  bench_add "delimited(csv->tsv) $n" "$exe" session="$g/tsv.qlx" logfile="$g/tsv.log"
  bench_alternate
  rm -f "$g/q.tsv"

  xn=$((n < xlsx_max ? n : xlsx_max))
  bench_workbook_csv "$g/wb.csv" "$xn"
  session "$g/to.qlx" "$(csv_source "$g/wb.csv")" "TxtStartRow=1" "DestType=Excel" "DestFile=$g/q.xlsx" \
    "SheetName=Data" "SaveType=Replace" "RecordLimit=0" "ReplaceExistFile=-1" "LoadRowsType=All"
  session "$g/from.qlx" "SourceType=Excel" "SourceFile=$g/q.xlsx" "Sheet=Data" "Header=-1" "DestType=Csv" \
    "$(csv_dest "$g/x.csv" ,)" "LoadRowsType=All"
  bench_add "xlsx(csv->xlsx) $xn" "$exe" session="$g/to.qlx" logfile="$g/to.log"
  bench_alternate
  bench_add "xlsx(xlsx->csv) $xn" "$exe" session="$g/from.qlx" logfile="$g/from.log"
  bench_alternate
  rm -f "$g/wb.csv" "$g/x.csv" "$g/q.xlsx" "$g/data.csv"

  for layout in lines document; do
    /usr/bin/python3 "$here/bench/gen_json.py" "$g/data.json" "$n" "$layout"
    session "$g/json.qlx" "SourceType=Json" "SourceFile=$g/data.json" "DataItem=[]" "DestType=Csv" "$(csv_dest "$g/j.csv" ,)"
    bench_add "json($layout->csv) $n" "$exe" session="$g/json.qlx" logfile="$g/json.log"
    bench_alternate
    rm -f "$g/j.csv" "$g/data.json"
  done
  rm -rf "$g"
done

echo
echo "== how the cost grows (quorlane; time per million rows and peak memory at each size)"
printf '%s\n' "${bench_results[@]}" | awk -F'|' '
  { split($1, a, " "); k=a[1]; n=a[2]; w=$2; p=$3; if (!(k in first)) { first[k]=NR; order[++m]=k; n0[k]=n; w0[k]=w; p0[k]=p }
    line[k]=line[k] sprintf("%-22s %9d %9.2f %10.2f %9.1f %8.2f %8.2f\n", k, n, w, (n > 0 ? w * 1e6 / n : 0), p,
                             (w0[k] > 0 ? (w / w0[k]) / (n / n0[k]) : 0), (p0[k] > 0 ? p / p0[k] : 0)) }
  END {
    printf "%-22s %9s %9s %10s %9s %8s %8s\n", "job", "rows", "s", "s per 1M", "peak MiB", "time/lin", "mem x"
    for (i = 1; i <= m; i++) printf "%s", line[order[i]]
    print "time/lin: time over the time a linear growth from the smallest size would take (1 = linear);"
    print "mem x: peak memory over the peak at the smallest size (1 = flat)."
  }' | tee "$work/growth.txt"
