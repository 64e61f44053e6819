#!/usr/bin/env bash
# Stops the daemon whose pid PIDFILE holds and waits until it is gone: SIGTERM, then SIGKILL
# after 5 s. Removes PIDFILE. Does nothing when there is no PIDFILE, or when its pid is no longer
# a process named NAME (a recycled pid must not be stopped).
# Usage: stop-daemon.sh PIDFILE NAME
set -euo pipefail
if [ $# -ne 2 ] || [ -z "$1" ] || [ -z "$2" ]; then
  echo "usage: $0 PIDFILE NAME" >&2
  exit 2
fi
pidfile=$1
[ -f "$pidfile" ] || exit 0
pid=$(cat "$pidfile")
rm -f "$pidfile"
[[ "$pid" =~ ^[0-9]+$ ]] || exit 0
[ "$(cat "/proc/$pid/comm" 2>/dev/null)" = "$2" ] || exit 0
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
