#!/usr/bin/env bash
# Starts a private PulseAudio daemon for tests and demos: one null output (the default sink,
# 44100 Hz stereo, whose monitor is the default source), everything under DIR, no system bus.
# Prints PULSE_SERVER=unix:DIR/native once the daemon answers; its pid goes to DIR/pid.
# Usage: pulse-start.sh DIR [SINK_NAME]
set -euo pipefail
if [ $# -lt 1 ] || [ -z "$1" ]; then
  echo "usage: $0 DIR [SINK_NAME]" >&2
  exit 2
fi
mkdir -p "$1"
dir=$(cd "$1" && pwd)
sink=${2:-kalvestrin_out}
mkdir -p "$dir/home" "$dir/state" "$dir/runtime"
chmod 700 "$dir/runtime"
rm -f "$dir/native"

# The daemon must not find a session's server, bus or configuration.
env -u DISPLAY -u PULSE_SERVER -u PULSE_SOURCE -u PULSE_SINK \
  HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/.config" XDG_RUNTIME_DIR="$dir/runtime" \
  PULSE_STATE_PATH="$dir/state" PULSE_RUNTIME_PATH="$dir/runtime" \
  DBUS_SYSTEM_BUS_ADDRESS="unix:path=$dir/no-bus" DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/no-bus" \
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disallow-exit \
    --realtime=no --high-priority=no --enable-memfd=no --log-target=stderr \
    --load="module-null-sink sink_name=$sink rate=44100 channels=2 format=s16le" \
    --load="module-native-protocol-unix socket=$dir/native auth-anonymous=1" \
    </dev/null >"$dir/log" 2>&1 &
pid=$!
echo "$pid" >"$dir/pid"

server="unix:$dir/native"
tries=0
until PULSE_SERVER=$server pactl info >/dev/null 2>&1; do
  tries=$((tries + 1))
  if ! kill -0 "$pid" 2>/dev/null || [ $tries -ge 200 ]; then
    echo "pulse-start.sh: the PulseAudio daemon did not answer; see $dir/log" >&2
    kill "$pid" 2>/dev/null || true
    exit 1
  fi
  sleep 0.05
done
echo "PULSE_SERVER=$server"
