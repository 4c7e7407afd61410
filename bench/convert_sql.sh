#!/usr/bin/env bash
# Benchmark: CSV -> SQLite insert script and CSV -> PostgreSQL upsert script,
# beside CSV -> TSV of the same generated file, and the load of the CSV into a
# SQLite database (quorlane's script run by sqlite3) side by side with
# sqlite3 .import and DuckDB COPY (DUCK_THREADS threads, default 2); all pinned
# to the cores CORES (default 6,7) and run in turns. Reports wall time and
# peak memory of each and the ratio to its base (aim: within 2x of CSV -> TSV,
# memory flat).
# Usage: bench/convert_sql.sh [rows]   (default 1000000; RUNS=n rounds, default 3, best wall time kept;
#        QUORLANE_EXE=path or BUILD=folder skips the Release build;
#        SQL_LOAD_BENCH=path also loads the script through the program's script runner;
#        QUORLANE_BASE=path and SQL_LOAD_BENCH_BASE=path add the same rows "-base" of another build
#        and check that its script is byte-identical)
# The "(load only)" rows split the load from the making of the script: each
# runs on a script made beforehand.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
rows="${1:-1000000}"
build="${BUILD:-$here/build/bench}"
bench_workdir bench

if [ -n "${BUILD:-}" ] && [ -z "${QUORLANE_EXE:-}" ]; then
  exe="$build/app/quorlane"
else
  bench_quorlane "$build"
fi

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

duck=""
duckdir="${DUCKDB_DIR:-$work/duck}"
if bench_duckdb "$duckdir"; then
  cat >"$duckdir/copy_table.mjs" <<'JS'
import { DuckDBInstance } from '@duckdb/node-api';
const [src, db, threads] = process.argv.slice(2);
const instance = await DuckDBInstance.create(db, { threads });
const con = await instance.connect();
await con.run(`CREATE TABLE orders (Id BIGINT, Name VARCHAR, City VARCHAR, OrderDate DATE, ShipTime VARCHAR,
               Amount DOUBLE, Qty BIGINT, Rate DOUBLE, Flag VARCHAR, Note VARCHAR)`);
await con.run(`COPY orders FROM '${src}' (HEADER)`);
JS
  duck="$duckdir/copy_table.mjs"
else
  echo "note: @duckdb/node-api did not install; DuckDB skipped"
fi

bench_runs=3

bench_add "csv->tsv quorlane" "$exe" session="$work/tsv.qlx" logfile="$work/tsv.log"
bench_add "csv->sql quorlane" "$exe" session="$work/sqlite.qlx" logfile="$work/sqlite.log"
bench_add "csv->sql(postgres-upsert) quorlane" "$exe" session="$work/pg.qlx" logfile="$work/pg.log"
bench_add "csv(1/10)->sql quorlane" "$exe" session="$work/small.qlx" logfile="$work/small.log"
base="${QUORLANE_BASE:-}"
if [ -n "$base" ]; then
  session "$work/base.qlx" "$work/data.csv" "$work/b_sqlite.sql" Sql SQLite Insert
  bench_add "csv->sql quorlane-base" "$base" session="$work/base.qlx" logfile="$work/base.log"
fi
bench_alternate
if [ -n "$base" ]; then
  cmp -s "$work/q_sqlite.sql" "$work/b_sqlite.sql" && echo "quorlane-base script: byte-identical" ||
    echo "quorlane-base script: DIFFERS"
fi
# The load: quorlane's script run by sqlite3, beside sqlite3's own import and DuckDB's COPY.
# The script holds the inserts alone: the table comes first and one transaction holds them, as a user would load it.
create="CREATE TABLE orders (Id INTEGER, Name TEXT, City TEXT, OrderDate TEXT, ShipTime TEXT, Amount REAL, Qty INTEGER, Rate REAL, Flag TEXT, Note TEXT);"
bench_add "csv->sqlite(load) quorlane" sh -c "rm -f '$work/q.db' && '$exe' session='$work/sqlite.qlx' logfile='$work/load.log' &&
  { echo '$create BEGIN;'; cat '$work/q_sqlite.sql'; echo 'COMMIT;'; } | exec sqlite3 -bail '$work/q.db'"
# The program's own script runner (bench/sql_load_bench.cpp) on the same script, when SQL_LOAD_BENCH names it.
[ -z "${SQL_LOAD_BENCH:-}" ] || bench_add "csv->sqlite(load) quorlane-runner" sh -c "rm -f '$work/r.db' &&
  '$exe' session='$work/sqlite.qlx' logfile='$work/runner.log' && sqlite3 '$work/r.db' '$create' &&
  exec '$SQL_LOAD_BENCH' '$work/r.db' '$work/q_sqlite.sql' >/dev/null"
[ -z "${SQL_LOAD_BENCH_BASE:-}" ] || [ -z "$base" ] || bench_add "csv->sqlite(load) quorlane-runner-base" sh -c "rm -f '$work/rb.db' &&
  '$base' session='$work/base.qlx' logfile='$work/runner-base.log' && sqlite3 '$work/rb.db' '$create' &&
  exec '$SQL_LOAD_BENCH_BASE' '$work/rb.db' '$work/b_sqlite.sql' >/dev/null"
bench_add "csv->sqlite(load) sqlite3-import" sh -c "rm -f '$work/i.db' && exec sqlite3 '$work/i.db' '.import --csv $work/data.csv orders'"
[ -z "$duck" ] || bench_add "csv->sqlite(load) duckdb-copy" sh -c "rm -f '$work/d.duckdb' && exec node '$duck' '$work/data.csv' '$work/d.duckdb' ${DUCK_THREADS:-2}"
bench_alternate
# The load alone, of the script made above.
bench_add "sqlite(load only) sqlite3-shell" sh -c "rm -f '$work/s.db' &&
  { echo '$create BEGIN;'; cat '$work/q_sqlite.sql'; echo 'COMMIT;'; } | exec sqlite3 -bail '$work/s.db'"
[ -z "${SQL_LOAD_BENCH:-}" ] || bench_add "sqlite(load only) quorlane-runner" sh -c "rm -f '$work/o.db' &&
  sqlite3 '$work/o.db' '$create' && exec '$SQL_LOAD_BENCH' '$work/o.db' '$work/q_sqlite.sql' >/dev/null"
[ -z "${SQL_LOAD_BENCH_BASE:-}" ] || bench_add "sqlite(load only) quorlane-runner-base" sh -c "rm -f '$work/ob.db' &&
  sqlite3 '$work/ob.db' '$create' && exec '$SQL_LOAD_BENCH_BASE' '$work/ob.db' '$work/q_sqlite.sql' >/dev/null"
bench_alternate
echo "rows loaded: quorlane script $(sqlite3 "$work/q.db" 'select count(*) from orders'), sqlite3 .import $(sqlite3 "$work/i.db" 'select count(*) from orders')"
[ -z "${SQL_LOAD_BENCH:-}" ] || echo "rows loaded by the runner: $(sqlite3 "$work/r.db" 'select count(*) from orders')"
if [ -n "${SQL_LOAD_BENCH:-}" ]; then
  # The runner leaves the table as the shell does.
  dump() { sqlite3 "$1" "select *, typeof(Id), typeof(Amount), typeof(Qty), typeof(Rate), printf('%.17e|%.17e', Amount, Rate) from orders order by rowid" | md5sum | cut -d' ' -f1; }
  [ "$(dump "$work/o.db")" = "$(dump "$work/s.db")" ] && echo "runner and shell tables: identical" ||
    echo "runner and shell tables: DIFFER"
fi

grep -h "records" "$work/sqlite.log" "$work/pg.log" | tail -n 2 || true

bench_base() {
  case "$1" in
  *"(load only)"*) echo "sqlite(load only) sqlite3-shell" ;;
  *"(load)"*) echo "csv->sqlite(load) quorlane" ;;
  *) echo "csv->tsv quorlane" ;;
  esac
}
bench_table "x base" this/base
