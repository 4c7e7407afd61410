#!/usr/bin/env bash
# Stops the servers that scripts/start-test-databases.sh started in the folder.
# Usage: scripts/stop-test-databases.sh <folder>
set -uo pipefail
base="${1:?folder}"
runas=()
[ "$(id -u)" -eq 0 ] && id quorlanedb >/dev/null 2>&1 && runas=(runuser -u quorlanedb --)
if [ -f "$base/pg/postmaster.pid" ]; then
  "${runas[@]}" /usr/lib/postgresql/15/bin/pg_ctl -D "$base/pg" -m fast -w stop >/dev/null 2>&1
fi
if [ -f "$base/mariadb.pid" ]; then
  pid="$(cat "$base/mariadb.pid")"
  kill "$pid" 2>/dev/null
  for _ in $(seq 1 30); do kill -0 "$pid" 2>/dev/null || break; sleep 1; done
fi
exit 0
