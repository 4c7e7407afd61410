#!/usr/bin/env bash
# Installs the npm packages the tests run as peers (tests/peers, exact versions
# from its lock file) into ~/.cache/quorlane-peers (or $QUORLANE_PEERS_CACHE),
# once per version of the lock file. The tests themselves never install anything.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
exec /usr/bin/python3 "$here/tests/support/peers.py" install
