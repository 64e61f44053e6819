#!/usr/bin/env bash
# Prints the running program's figures under a private X server and sound server playing
# music-like sound: CPU time of the whole process and frame pacing over S seconds (default 60)
# at a bar area of 644 x 131 and of 1920 x 1080, and resident memory every minute. With
# --long, one more run of 10 minutes at 644 x 131 shows whether memory grows.
# Usage: run-window-figures.sh BUILD_DIR [--seconds S] [--long]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(cd "${1:?usage: $0 BUILD_DIR [--seconds S] [--long]}" && pwd)
shift
seconds=60
long=0
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds=$2; shift 2 ;;
    --long) long=1; shift ;;
    *) echo "usage: $0 BUILD_DIR [--seconds S] [--long]" >&2; exit 2 ;;
  esac
done
program=$build/bench/app/kalvestrin_window_figures
[ -x "$program" ] || { echo "build $program first" >&2; exit 1; }

tmp=$(mktemp -d)
xvfb_pid=""
tone_pid=""
cleanup() {
  [ -n "$tone_pid" ] && kill -TERM -- "-$tone_pid" 2>/dev/null || true
  bash "$root/scripts/pulse-stop.sh" "$tmp/pulse" || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

exec {fd}>"$tmp/display"
Xvfb -displayfd "$fd" -screen 0 2000x1200x24 -nolisten tcp >"$tmp/xvfb.log" 2>&1 &
xvfb_pid=$!
exec {fd}>&-
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$tmp/display")"
export "$(bash "$root/scripts/pulse-start.sh" "$tmp/pulse")"
export XDG_RUNTIME_DIR=$tmp/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset PULSE_SOURCE QT_QPA_PLATFORM WAYLAND_DISPLAY
setsid bash "$root/scripts/play-tone.sh" --music >/dev/null 2>&1 &
tone_pid=$!

echo "== $seconds s, bar area 644 x 131, music playing"
"$program" --seconds "$seconds" --size 644x131 --rss-every 60
echo "== $seconds s, bar area 1920 x 1080, music playing"
"$program" --seconds "$seconds" --size 1920x1080 --rss-every 60
if [ "$long" = 1 ]; then
  echo "== 600 s, bar area 644 x 131, music playing"
  "$program" --seconds 600 --size 644x131 --rss-every 60
fi
