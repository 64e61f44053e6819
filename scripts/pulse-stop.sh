#!/usr/bin/env bash
# Stops the private PulseAudio daemon that pulse-start.sh started under DIR and waits until it is
# gone. Does nothing when none runs there.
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
# A recycled pid must not be stopped: only a pulseaudio process is ours.
[ "$(cat "/proc/$pid/comm" 2>/dev/null)" = pulseaudio ] || exit 0
kill -TERM "$pid" 2>/dev/null || exit 0
for _ in $(seq 100); do
  kill -0 "$pid" 2>/dev/null || exit 0
  sleep 0.05
done
kill -KILL "$pid" 2>/dev/null || true
while kill -0 "$pid" 2>/dev/null; do sleep 0.05; done
