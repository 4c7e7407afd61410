#!/usr/bin/env bash
# Round trips tables through a release build, looking for values changed with
# exit status 0, as the fuzzers look for crashes. Runs outside the tests.
# Usage: scripts/roundtrip.sh [seconds per source format] [pair filter, e.g. csv8-json or xlsx-]
# ROUNDTRIP_JOBS source formats run at once (default 1); ROUNDTRIP_SEED=n runs
# that seed once on each pair. Findings are kept under build/roundtrip/findings/.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"
filter="${2:-}"
py=/usr/bin/python3
bash "$here/scripts/install-missing.sh" python3-openpyxl python3-xlrd python3-xlwt python3-rdflib sqlite3
sources="$("$py" "$here/scripts/roundtrip.py" --sources "$filter")"
if [ -z "$sources" ]; then
  echo "roundtrip.sh: no pair matches '$filter'" >&2
  exit 2
fi
QUORLANE_TARGETS=quorlane bash "$here/scripts/setup.sh" "$here/build/release" -DCMAKE_BUILD_TYPE=Release \
  -DQUORLANE_BUILD_TESTS=OFF
exe="$here/build/release/app/quorlane"
mkdir -p "$here/build/roundtrip/findings"
status=0
printf '%s\n' $sources | xargs -P "${ROUNDTRIP_JOBS:-1}" -I{} \
  "$py" "$here/scripts/roundtrip.py" "$exe" "$seconds" "$filter" {} || status=1
exit $status
