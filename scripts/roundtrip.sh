#!/usr/bin/env bash
# Round trips tables, documents, graphs, SQL modes, folders and downloads through a
# release build, looking for values changed with exit status 0, as the fuzzers look
# for crashes. Runs outside the tests.
# Usage: scripts/roundtrip.sh [seconds per source format or group] [pair filter, e.g. csv8-json or xlsx-]
#        scripts/roundtrip.sh [seconds per group] --groups [group ...]   (all groups when none is named:
#                                      docs-xml docs-json rdf sql-modes folders downloads ini-kinds window xml-shapes)
# ROUNDTRIP_JOBS source formats or groups run at once (default 1); ROUNDTRIP_SEED=n runs
# that seed once on each pair or group. Findings are kept under build/roundtrip/findings/.
# The sql-modes group loads the scripts into SQLite, and into a PostgreSQL and a MariaDB
# server that it starts on 127.0.0.1 (scripts/start-test-databases.sh) when they are installed.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"
filter="${2:-}"
py=/usr/bin/python3
bash "$here/scripts/install-missing.sh" python3-openpyxl python3-xlrd python3-xlwt python3-rdflib sqlite3 \
  git systemd python3-gi gir1.2-glib-2.0 default-jdk-headless
if [ "$filter" = "--groups" ]; then
  shift 2
  groups="${*:-$("$py" "$here/scripts/roundtrip.py" --groups)}"
else
  groups=""
  sources="$("$py" "$here/scripts/roundtrip.py" --sources "$filter")"
  if [ -z "$sources" ]; then
    echo "roundtrip.sh: no pair matches '$filter'" >&2
    exit 2
  fi
fi
# The window group drives the window through tests/roundtrip/window_replay.cpp.
targets=quorlane
case " $groups " in
  *" window "*) targets="quorlane quorlane_window_replay" ;;
esac
QUORLANE_TARGETS="$targets" bash "$here/scripts/setup.sh" "$here/build/release" -DCMAKE_BUILD_TYPE=Release \
  -DQUORLANE_BUILD_TESTS=OFF -DQUORLANE_BUILD_ROUNDTRIP=ON
exe="$here/build/release/app/quorlane"
mkdir -p "$here/build/roundtrip/findings"
status=0
if [ -n "$groups" ]; then
  case " $groups " in
    *" sql-modes "*)
      if [ -x /usr/lib/postgresql/15/bin/initdb ] && command -v mariadbd >/dev/null 2>&1; then
        dbdir="$(mktemp -d "${TMPDIR:-/tmp}/quorlane-rt-db.XXXXXX")"
        trap 'bash "$here/scripts/stop-test-databases.sh" "$dbdir"; rm -rf "$dbdir"' EXIT
        bash "$here/scripts/start-test-databases.sh" "$dbdir"
        # shellcheck disable=SC1091
        source "$dbdir/env"
      else
        echo "roundtrip.sh: PostgreSQL 15 or MariaDB is not installed: sql-modes loads into SQLite only" >&2
      fi
      ;;
  esac
  printf '%s\n' $groups | xargs -P "${ROUNDTRIP_JOBS:-1}" -I{} \
    "$py" "$here/scripts/roundtrip.py" "$exe" "$seconds" --group {} || status=1
  exit $status
fi
printf '%s\n' $sources | xargs -P "${ROUNDTRIP_JOBS:-1}" -I{} \
  "$py" "$here/scripts/roundtrip.py" "$exe" "$seconds" "$filter" {} || status=1
exit $status
