#!/usr/bin/env bash
# Stops the private weston that weston-start.sh started under DIR and waits until it is gone
# (its shell and keyboard clients end with it). Does nothing when none runs there.
# Usage: weston-stop.sh DIR
set -euo pipefail
if [ $# -ne 1 ] || [ -z "$1" ]; then
  echo "usage: $0 DIR" >&2
  exit 2
fi
pidfile="$1/pid"
[ -f "$pidfile" ] || exit 0
pid=$(cat "$pidfile")
rm -f "$pidfile"
[[ "$pid" =~ ^[0-9]+$ ]] || exit 0
# A recycled pid must not be stopped: only a weston process is ours.
[ "$(cat "/proc/$pid/comm" 2>/dev/null)" = weston ] || exit 0
# Gone once it has exited: a zombie waits only for whoever reaps orphans, and holds nothing.
gone() {
  local state
  state=$(sed -n 's/^State:[[:space:]]*\([A-Z]\).*/\1/p' "/proc/$pid/status" 2>/dev/null) || true
  [ -z "$state" ] || [ "$state" = Z ] || [ "$state" = X ]
}
kill -TERM "$pid" 2>/dev/null || exit 0
for _ in $(seq 250); do
  gone && exit 0
  sleep 0.02
done
kill -KILL "$pid" 2>/dev/null || true
until gone; do sleep 0.02; done
