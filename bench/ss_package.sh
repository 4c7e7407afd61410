#!/usr/bin/env bash
# Inflate and parse the sheet part of a 1 M-cell workbook: our zip archive and
# pull reader beside Python's zipfile + xml.etree.iterparse, in one run. Not a test.
#
#   bench/ss_package.sh [rows]   (default 100000 rows x 10 columns)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
rows=${1:-100000}
build=${QUORLANE_BENCH_BUILD:-$here/build-bench}
data=/tmp/quorlane-bench-ss-${rows}.xlsx

bench_workdir bench
JOBS="${JOBS:-3}" bench_build "$build" ss_package_bench -DQUORLANE_BUILD_BENCH=ON
bench="$build/bench/ss_package_bench"

bench_workbook "$data" "$rows"

echo "file: $data ($(stat -c %s "$data") bytes)"
echo "== ours (zip archive + pull reader)"
bench_show "$bench" "$data"
echo "== Python zipfile + xml.etree.iterparse"
bench_show /usr/bin/python3 - "$data" <<'PY'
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
