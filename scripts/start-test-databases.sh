#!/usr/bin/env bash
# Starts a PostgreSQL 15 and a MariaDB server for the round-trip tests, each as
# an unprivileged user in a fresh data folder under the given folder, listening
# only on 127.0.0.1 on a free port. Writes "<folder>/env" with the variables
# the tests read; scripts/stop-test-databases.sh <folder> stops both servers.
# Usage: scripts/start-test-databases.sh <folder>
set -euo pipefail
base="$(mkdir -p "${1:?folder}" && cd "$1" && pwd)"

free_port() {
  /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'
}

# The servers refuse to run as root: a dedicated user owns the data folders.
runas=()
if [ "$(id -u)" -eq 0 ]; then
  id quorlanedb >/dev/null 2>&1 || useradd --system --no-create-home --shell /usr/sbin/nologin quorlanedb
  chown quorlanedb "$base"
  runas=(runuser -u quorlanedb --)
fi

pgbin="$(ls -d /usr/lib/postgresql/15/bin 2>/dev/null || true)"
[ -x "$pgbin/initdb" ] || { echo "PostgreSQL 15 is not installed (postgresql-15)" >&2; exit 1; }
command -v mariadbd >/dev/null 2>&1 || [ -x /usr/sbin/mariadbd ] || { echo "MariaDB is not installed (mariadb-server)" >&2; exit 1; }

# A free port may be taken by another program before the server binds it: the
# start then fails and is tried again on another port.
"${runas[@]}" "$pgbin/initdb" -D "$base/pg" -U postgres --auth=trust -E UTF8 --locale=C >"$base/pg-init.log" 2>&1
for attempt in 1 2 3; do
  pgport="$(free_port)"
  if "${runas[@]}" "$pgbin/pg_ctl" -D "$base/pg" -l "$base/pg.log" -w -t 60 \
       -o "-p $pgport -k $base -c listen_addresses=127.0.0.1 -c fsync=off" start >/dev/null; then
    break
  fi
  [ "$attempt" = 3 ] && { echo "PostgreSQL did not start:" >&2; cat "$base/pg.log" >&2; exit 1; }
done

mkdir -p "$base/mariadb"
[ ${#runas[@]} -gt 0 ] && chown quorlanedb "$base/mariadb"
"${runas[@]}" mariadb-install-db --no-defaults --datadir="$base/mariadb" --auth-root-authentication-method=normal \
  --skip-test-db >"$base/mariadb-init.log" 2>&1
for attempt in 1 2 3; do
  myport="$(free_port)"
  "${runas[@]}" /usr/sbin/mariadbd --no-defaults --datadir="$base/mariadb" --bind-address=127.0.0.1 \
    --port="$myport" --socket="$base/mariadb.sock" --pid-file="$base/mariadb.pid" \
    --skip-log-bin --innodb-flush-log-at-trx-commit=0 >"$base/mariadb.log" 2>&1 &
  server=$!
  up=0
  for _ in $(seq 1 60); do
    if mariadb-admin --no-defaults -h 127.0.0.1 -P "$myport" -u root ping >/dev/null 2>&1; then
      up=1
      break
    fi
    kill -0 "$server" 2>/dev/null || break
    sleep 1
  done
  # Answering on the port is not enough: it must be the server started here.
  if [ "$up" = 1 ] && kill -0 "$server" 2>/dev/null; then
    break
  fi
  kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  [ "$attempt" = 3 ] && { echo "MariaDB did not start:" >&2; cat "$base/mariadb.log" >&2; exit 1; }
done

cat >"$base/env" <<ENV
export QUORLANE_TEST_PG_PORT=$pgport
export QUORLANE_TEST_PG_BIN=$pgbin
export QUORLANE_TEST_MARIADB_PORT=$myport
ENV
echo "PostgreSQL on 127.0.0.1:$pgport, MariaDB on 127.0.0.1:$myport ($base)"
