#!/usr/bin/env bash
# Benchmark: CSV -> SQLite insert script and CSV -> PostgreSQL upsert script,
# beside CSV -> TSV of the same generated file. Reports wall time and peak
# memory of each and the ratio to CSV -> TSV (aim: within 2x, memory flat).
# Usage: bench/convert_sql.sh [rows]   (default 1000000; RUNS=n runs per case, best wall time kept)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
rows="${1:-1000000}"
build="${BUILD:-$here/build/bench}"
bench_workdir bench

[ -n "${BUILD:-}" ] || bench_build "$build" quorlane
exe="$build/app/quorlane"

/usr/bin/python3 "$here/bench/gen_csv.py" "$work/data.csv" "$rows"
/usr/bin/python3 "$here/bench/gen_csv.py" "$work/small.csv" "$((rows / 10))"
echo "Input: $rows rows, $(du -h "$work/data.csv" | cut -f1)"

fields="Id***|Name***|City***|OrderDate**yyyy-mm-dd*|ShipTime***|Amount***|Qty***|Rate***|Flag***|Note***"
session() {  # session <file> <source> <dest> <dest type> [sql type] [mode]
  {
    printf '[Convert]\nConvertType=FileToFile\nSourceType=Csv\nDestType=%s\nSourceFile=%s\n' "$4" "$2"
    printf 'SourceEncodingName=UTF-8\nSourceDelimiter=,\nSourceQuotedBy="\nSourceHeader=-1\n'
    printf 'DestFile=%s\nEncoding=UTF-8\nErrorsToAllow=0\n' "$3"
    if [ "$4" = Sql ]; then
      printf 'DestDBType=%s\nDestTable=orders\nDestMode=%s\nDestUpdateKey=Id\nFields=%s\n' "$5" "$6" "$fields"
    else
      printf 'DestDelimiter=TAB\nDestQuotedBy=None\nDestQuotedNumber=0\nDestHeader=-1\n'
    fi
  } >"$1"
}
session "$work/tsv.qlx" "$work/data.csv" "$work/q.tsv" Tsv
session "$work/sqlite.qlx" "$work/data.csv" "$work/q_sqlite.sql" Sql SQLite Insert
session "$work/pg.qlx" "$work/data.csv" "$work/q_pg.sql" Sql PostgreSQL Upsert
session "$work/small.qlx" "$work/small.csv" "$work/small.sql" Sql SQLite Insert

bench_runs=3

bench_measure "csv->tsv" "$exe" session="$work/tsv.qlx" logfile="$work/tsv.log"
bench_measure "csv->sqlite insert" "$exe" session="$work/sqlite.qlx" logfile="$work/sqlite.log"
bench_measure "csv->postgres upsert" "$exe" session="$work/pg.qlx" logfile="$work/pg.log"
bench_measure "csv->sqlite insert (1/10 rows)" "$exe" session="$work/small.qlx" logfile="$work/small.log"
grep -h "records" "$work/sqlite.log" "$work/pg.log" | tail -n 2 || true

bench_table "x csv->tsv" this/base
