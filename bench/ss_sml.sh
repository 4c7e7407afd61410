#!/usr/bin/env bash
# Read the sheet part of a 1 M-cell workbook into the element model (streamed
# rows and cells) and write as many rows back, beside openpyxl's read-only and
# write-only modes, in one run. Not a test.
#
#   bench/ss_sml.sh [rows]   (default 100000 rows x 10 columns)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
rows=${1:-100000}
build=${QUORLANE_BENCH_BUILD:-$here/build-bench}
data=/tmp/quorlane-bench-ss-${rows}.xlsx

bench_workdir bench
JOBS="${JOBS:-3}" bench_build "$build" ss_sml_bench -DQUORLANE_BUILD_BENCH=ON
bench="$build/bench/ss_sml_bench"

bench_workbook "$data" "$rows"

echo "file: $data ($(stat -c %s "$data") bytes)"
echo "== ours (element model, streamed rows and cells)"
bench_show "$bench" "$data"
echo "== openpyxl read-only, then write-only"
bench_show /usr/bin/python3 - "$data" <<'PY'
import sys, time, openpyxl
t = time.time()
ws = openpyxl.load_workbook(sys.argv[1], read_only=True).worksheets[0]
rows = cells = 0
for r in ws.iter_rows(values_only=True):
    rows += 1
    cells += sum(1 for v in r if v is not None)
read = time.time() - t
wb = openpyxl.Workbook(write_only=True)
out = wb.create_sheet()
for i in range(rows):
    out.append([i * 10 + k for k in range(10)])
wb.save('/tmp/quorlane-bench-ss-sml-out.xlsx')
print('rows %d cells %d read %.3f s, total %.3f s' % (rows, cells, read, time.time() - t))
PY
