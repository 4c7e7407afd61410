#!/usr/bin/env bash
# Shared strings with many rich-text runs in many fonts: our load of the
# workbook (each run looks its font up) beside openpyxl's, and font lookups by
# a scan and through the lookup index.
#   bench/rich_runs.sh [strings] [fonts]   (default 50000 strings of 3 runs, 3000 fonts)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
cd "$here"
bench_workdir bench
S=${1:-50000}; F=${2:-3000}
JOBS="${JOBS:-3}" bench_build build-bench rich_runs_bench -DQUORLANE_BUILD_BENCH=ON
/usr/bin/python3 - "$work/runs.xlsx" "$S" "$F" <<'PY'
import sys, xlsxwriter
path, strings, fonts = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
wb = xlsxwriter.Workbook(path)
ws = wb.add_worksheet('Runs')
formats = [wb.add_format({'font_name': 'Font %d' % (k % 97), 'font_size': 8 + (k // 97) % 13,
                          'bold': k % 2 == 0}) for k in range(fonts)]
for r in range(strings):
    ws.write_rich_string(r, 0, formats[(r * 7) % fonts], 'a%d ' % r, formats[(r * 13 + 1) % fonts], 'b ',
                         formats[(r * 31 + 2) % fonts], 'c')
wb.close()
PY
echo "== ours"
bench_show build-bench/bench/rich_runs_bench "$work/runs.xlsx" "$F" 200000
echo "== openpyxl (load)"
bench_show /usr/bin/python3 -c 'import sys, openpyxl; openpyxl.load_workbook(sys.argv[1])' "$work/runs.xlsx"
