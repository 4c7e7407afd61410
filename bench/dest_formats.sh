#!/usr/bin/env bash
# Benchmark: the generated 10-column CSV into each JSON layout, XML and HTML,
# beside CSV -> TSV of the same file, in one run. Reports wall time, peak memory
# and the ratio of each to CSV -> TSV.
# Usage: bench/dest_formats.sh [rows]   (default 1000000)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
rows="${1:-1000000}"
build="$here/build/bench"
bench_workdir bench

bench_build "$build" quorlane
exe="$build/app/quorlane"
python3 "$here/bench/gen_csv.py" "$work/data.csv" "$rows"
echo "Input: $rows rows, $(du -h "$work/data.csv" | cut -f1)"

session() {  # session <name> <dest type> <extra keys...>
  local name="$1" type="$2"
  shift 2
  {
    printf '[Convert]\nConvertType=FileToFile\nSourceType=Csv\nDestType=%s\nSourceFile=%s\n' "$type" "$work/data.csv"
    printf 'SourceEncodingName=UTF-8\nSourceDelimiter=,\nSourceQuotedBy="\nSourceHeader=-1\n'
    printf 'DestFile=%s\nEncoding=UTF-8\nErrorsToAllow=0\n' "$work/out-$name"
    for kv in "$@"; do printf '%s\n' "$kv"; done
  } >"$work/$name.qlx"
}
session tsv Tsv DestDelimiter=TAB DestQuotedBy=None DestHeader=-1
session xml Xml "FieldNodeType=Child Element"
session xmlattr Xml FieldNodeType=Attribute
session html Html
session json-array Json "JsonFormat=Array With Name"
session json-lines Json "JsonFormat=JSON Lines"
session json-onebyone Json "JsonFormat=One By One"

bench_runs=3
for name in tsv xml xmlattr html json-array json-lines json-onebyone; do
  bench_measure "$name" "$exe" "session=$work/$name.qlx"
done
bench_table "x tsv" this/base
