#!/bin/bash
# Inflate and parse the sheet part of a 1 M-cell workbook: our zip archive and
# pull reader beside Python's zipfile + xml.etree.iterparse, in one run. Not a test.
#
#   bench/ss_package.sh [rows]   (default 100000 rows x 10 columns)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rows=${1:-100000}
build=${QUORLANE_BENCH_BUILD:-$root/build-bench}
data=/tmp/quorlane-bench-ss-${rows}.xlsx

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORLANE_BUILD_BENCH=ON \
      -DQUORLANE_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target ss_package_bench >/dev/null
bench="$build/bench/ss_package_bench"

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
echo "== ours (zip archive + pull reader)"
run "$bench" "$data"
echo "== Python zipfile + xml.etree.iterparse"
run /usr/bin/python3 - "$data" <<'PY'
import sys, time, zipfile, xml.etree.ElementTree as ET
t = time.time()
z = zipfile.ZipFile(sys.argv[1])
cells = tags = text = 0
with z.open('xl/worksheets/sheet1.xml') as f:
    for ev, el in ET.iterparse(f):
        tags += 1
        if el.tag.endswith('}c'):
            cells += 1
            el.clear()
        elif el.text:
            text += len(el.text)
print('cells %d tags %d seconds %.3f' % (cells, tags, time.time() - t))
PY
