#!/usr/bin/env bash
# How a long conversion answers: 1 M rows x 10 columns CSV -> .xlsx (and
# 65,535 rows -> .xls) through the session executor as the window runs it. For
# each phase (before the records, records, reading and saving the workbook)
# the longest gap between two progress reports, then Stop asked for 1 s into
# the records, into the save and into the read of an existing workbook: the
# time until the run ended and whether the destination stayed as it was.
# Usage: bench/convert_progress.sh [rows]   (default 1000000)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
rows="${1:-1000000}"
bench_workdir progress
JOBS="${JOBS:-2}" bench_build "$here/build-bench" convert_progress_bench -DQUORLANE_BUILD_BENCH=ON
exe="$here/build-bench/bench/convert_progress_bench"

echo "== $rows rows -> .xlsx"
"$exe" "$work/out.xlsx" "$rows"
echo "== Stop in the records"
"$exe" "$work/out.xlsx" "$rows" records
echo "== Stop while saving"
"$exe" "$work/out.xlsx" "$rows" "Saving workbook"
echo "== Into the existing workbook (read first), Stop while reading"
"$exe" "$work/out.xlsx" "$rows" "Reading workbook" keep
echo "== 65535 rows -> .xls, Stop while saving"
"$exe" "$work/out.xls" 65535
"$exe" "$work/out.xls" 65535 "Saving workbook"
