#!/bin/bash
# Read the sheet part of a 1 M-cell workbook into the element model (streamed
# rows and cells) and write as many rows back, beside openpyxl's read-only and
# write-only modes, in one run. Not a test.
#
#   bench/ss_sml.sh [rows]   (default 100000 rows x 10 columns)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rows=${1:-100000}
build=${QUORLANE_BENCH_BUILD:-$root/build-bench}
data=/tmp/quorlane-bench-ss-${rows}.xlsx

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORLANE_BUILD_BENCH=ON \
      -DQUORLANE_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --parallel 3 --target ss_sml_bench >/dev/null
bench="$build/bench/ss_sml_bench"

if [ ! -f "$data" ]; then
  echo "generating $data with xlsxwriter ..."
  /usr/bin/python3 - "$data" "$rows" <<'PY'
import sys, xlsxwriter
path, rows = sys.argv[1], int(sys.argv[2])
wb = xlsxwriter.Workbook(path, {'constant_memory': True})
ws = wb.add_worksheet()
for r in range(rows):
    for c in range(10):
        if c % 3 == 0:
            ws.write_string(r, c, 'text %d' % (r * 10 + c))
        else:
            ws.write_number(r, c, r * 0.5 + c)
wb.close()
PY
fi

echo "file: $data ($(stat -c %s "$data") bytes)"
run() { /usr/bin/time -f "  peak %M KiB, wall %e s" "$@"; }
echo "== ours (element model, streamed rows and cells)"
run "$bench" "$data"
echo "== openpyxl read-only, then write-only"
run /usr/bin/python3 - "$data" <<'PY'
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
