#!/bin/sh
# Runs COMMAND under a virtual X display of its own. Xvfb picks a free display
# number itself (-displayfd), so tests that start at the same moment never
# race for one as xvfb-run -a does.
# Usage: xvfb_run.sh COMMAND [ARGS...]
command -v Xvfb >/dev/null || { echo 'Xvfb is missing: install xvfb (bash scripts/setup.sh --tests)' >&2; exit 1; }
dir="$(mktemp -d "${TMPDIR:-/tmp}/quorlane-xvfb.XXXXXX")" || exit 1
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" 2>"$dir/log" &
server=$!
stop() { kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$dir"; }
# The number is written once the server accepts connections.
tries=0
while ! grep -q '^[0-9]' "$dir/display" 2>/dev/null; do
  if ! kill -0 "$server" 2>/dev/null || [ "$tries" -ge 300 ]; then
    echo "Xvfb did not start:" >&2
    cat "$dir/log" >&2
    stop
    exit 1
  fi
  tries=$((tries + 1))
  sleep 0.1
done
DISPLAY=":$(head -n 1 "$dir/display")" "$@"
status=$?
stop
exit "$status"
