#!/usr/bin/env bash
# Stops the private PipeWire instance that pipewire-start.sh started under DIR (pipewire-pulse,
# wireplumber, pipewire, then its D-Bus daemon) and waits until each is gone. Does nothing for
# a daemon that does not run there.
# Usage: pipewire-stop.sh DIR
set -euo pipefail
if [ $# -ne 1 ] || [ -z "$1" ]; then
  echo "usage: $0 DIR" >&2
  exit 2
fi
dir=$1

# Gone once it has exited: a zombie waits only for whoever reaps orphans, and holds nothing.
gone() {
  local state
  state=$(sed -n 's/^State:[[:space:]]*\([A-Z]\).*/\1/p' "/proc/$1/status" 2>/dev/null) || true
  [ -z "$state" ] || [ "$state" = Z ] || [ "$state" = X ]
}

# Clients first: pulse and the session manager leave while the pipewire they talk to still runs.
for name in pipewire-pulse wireplumber pipewire dbus-daemon; do
  pidfile="$dir/$name.pid"
  [ -f "$pidfile" ] || continue
  pid=$(cat "$pidfile")
  rm -f "$pidfile"
  [[ "$pid" =~ ^[0-9]+$ ]] || continue
  # A recycled pid must not be stopped: only a process of the daemon's name is ours.
  [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = "$name" ] || continue
  kill -TERM "$pid" 2>/dev/null || continue
  for _ in $(seq 250); do
    gone "$pid" && continue 2
    sleep 0.02
  done
  kill -KILL "$pid" 2>/dev/null || true
  until gone "$pid"; do sleep 0.02; done
done
