#!/usr/bin/env bash
# Benchmark: the start-up cost of the command line. A 2-row CSV -> XLSX and a
# 2-row XLS -> CSV conversion, each RUNS times (default 5) pinned to CORES
# (default 6,7): the best wall time (ms), the largest peak memory, the shared
# libraries loaded and the dynamic loader's relocation counts.
# BASE_EXE=path runs the same jobs with another build in turns with this one.
# Usage: bench/startup.sh   (QUORLANE_EXE=path skips the Release build)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
bench_workdir startup
cores="${CORES:-6,7}"
runs="${RUNS:-5}"
bench_quorlane "$here/build/rel"

printf 'id,name,day\n1,one,2024-01-02\n2,two,2024-03-04\n' >"$work/two.csv"
session() {  # session <file> <source keys> <dest keys>
  { echo "[Convert]"; echo "ConvertType=FileToFile"; echo "$2"; echo "$3"
    echo "LoadRowsType=All"; echo "ErrorsToAllow=0"; } >"$1"
}
csv_source="SourceType=Csv
SourceFile=$work/two.csv
SourceEncodingName=UTF-8
TxtStartRow=1
SourceDelimiter=,
SourceQuotedBy=\"
SourceHeader=-1"
excel_dest() {
  echo "DestType=Excel
DestFile=$1
SheetName=Data
SaveType=Replace
RecordLimit=0
ReplaceExistFile=-1"
}
session "$work/to-xlsx.qlx" "$csv_source" "$(excel_dest "$work/two.xlsx")"
session "$work/to-xls.qlx" "$csv_source" "$(excel_dest "$work/two.xls")"
session "$work/from-xls.qlx" "SourceType=Excel
SourceFile=$work/two.xls
Sheet=Data
Header=-1" "DestType=Csv
DestFile=$work/back.csv
Encoding=UTF-8
DestDelimiter=,
DestQuotedBy=\"
DestHeader=-1"
"$exe" session="$work/to-xls.qlx" logfile="$work/prep.log" || { cat "$work/prep.log"; exit 1; }

exes=("$exe")
names=("this")
if [ -n "${BASE_EXE:-}" ]; then
  exes+=("$BASE_EXE")
  names+=("base")
fi
jobs=("csv->xlsx|to-xlsx.qlx" "xls->csv|from-xls.qlx")

declare -A best=() peak=()
for _ in $(seq "$runs"); do
  for job in "${jobs[@]}"; do
    for i in "${!exes[@]}"; do
      key="${job%%|*} ${names[$i]}"
      start=$(date +%s%N)
      taskset -c "$cores" /usr/bin/time -f %M -o "$work/rss.txt" "${exes[$i]}" session="$work/${job#*|}" \
        logfile="$work/run.log" >/dev/null 2>"$work/err.txt" || { echo "$key failed:"; cat "$work/err.txt"; exit 1; }
      ms=$(( ($(date +%s%N) - start) / 1000000 ))
      rss=$(cat "$work/rss.txt")
      [ -n "${best[$key]:-}" ] && [ "${best[$key]}" -le "$ms" ] || best[$key]=$ms
      [ "${peak[$key]:-0}" -ge "$rss" ] || peak[$key]=$rss
    done
  done
done

printf '\n%-16s %8s %10s %6s %14s\n' "job" "best ms" "peak MiB" "libs" "relocations"
for job in "${jobs[@]}"; do
  for i in "${!exes[@]}"; do
    key="${job%%|*} ${names[$i]}"
    libs=$(LD_TRACE_LOADED_OBJECTS=1 "${exes[$i]}" | grep -c '=>' || true)
    relocs=$(LD_DEBUG=statistics "${exes[$i]}" session="$work/${job#*|}" logfile="$work/run.log" 2>&1 >/dev/null |
      awk '/number of relocations:/ {n += $NF} END {print n + 0}')
    printf '%-16s %8s %10s %6s %14s\n' "$key" "${best[$key]}" \
      "$(awk -v k="${peak[$key]}" 'BEGIN{printf "%.1f", k/1024}')" "$libs" "$relocs"
  done
done
echo "(best of $runs, pinned to cores $cores; relocations: all the dynamic loader made, at start and on later loads)"
