#!/usr/bin/env bash
# Starts a private headless Wayland compositor (weston, pixman renderer, so that the output has
# pixels to take) for end-to-end tests and figures, everything under DIR: its runtime directory
# DIR/runtime (mode 0700) holds the socket, DIR/weston.ini gives a plain black desktop without
# panel, animations or idle blanking, DIR/log its log, DIR/pid its pid.
# Prints two lines, XDG_RUNTIME_DIR=DIR/runtime and WAYLAND_DISPLAY=NAME, once a client can
# connect. A client needs both, e.g. QT_QPA_PLATFORM=wayland (Qt draws its own decorations:
# a title bar and a thin frame around the window; QT_WAYLAND_DISABLE_WINDOWDECORATION=1 drops
# them). weston-stop.sh DIR stops it.
#
# Screenshots: weston runs with --debug, which lets any client use the screenshooter protocol.
#   (cd OUT_DIR && XDG_RUNTIME_DIR=DIR/runtime WAYLAND_DISPLAY=NAME weston-screenshooter)
# writes the whole output as OUT_DIR/wayland-screenshot-YYYY-MM-DD_HH-MM-SS.png (the current
# directory, one file a second at most: a second shot within the same second overwrites it).
# Windows are placed by the shell, so a test finds its window in the picture, not by position.
#
# Usage: weston-start.sh DIR [WIDTHxHEIGHT]   (default 2000x1200, room for a 1920 x 1080 bar
#        area with the menu bar and Qt's decorations)
set -euo pipefail
if [ $# -lt 1 ] || [ $# -gt 2 ] || [ -z "$1" ]; then
  echo "usage: $0 DIR [WIDTHxHEIGHT]" >&2
  exit 2
fi
size=${2:-2000x1200}
[[ "$size" =~ ^([0-9]+)x([0-9]+)$ ]] || { echo "weston-start.sh: bad size $size" >&2; exit 2; }
width=${BASH_REMATCH[1]}
height=${BASH_REMATCH[2]}
mkdir -p "$1"
dir=$(cd "$1" && pwd)
if [ -f "$dir/pid" ]; then
  echo "weston-start.sh: $dir/pid exists; run weston-stop.sh $dir first" >&2
  exit 1
fi
socket=wayland-kalvestrin
mkdir -p "$dir/runtime" "$dir/home"
chmod 700 "$dir/runtime"
rm -f "$dir/runtime/$socket" "$dir/runtime/$socket.lock" "$dir/log"

# Pictures that tests can compare: one flat color, nothing that moves or fades by itself.
cat >"$dir/weston.ini" <<'EOF'
[core]
idle-time=0
require-input=false

[shell]
background-color=0xff000000
background-image=/nonexistent
panel-position=none
locking=false
animation=none
close-animation=none
startup-animation=none
focus-animation=none
EOF

# No session's display, bus or sound server; Xwayland is not loaded (no --xwayland).
env -u DISPLAY -u WAYLAND_DISPLAY -u WAYLAND_SOCKET -u DBUS_SESSION_BUS_ADDRESS \
  HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/.config" XDG_RUNTIME_DIR="$dir/runtime" \
  weston --backend=headless-backend.so --use-pixman --debug --socket="$socket" \
    --width="$width" --height="$height" --idle-time=0 --config="$dir/weston.ini" \
    --log="$dir/log" </dev/null >>"$dir/log.stderr" 2>&1 &
pid=$!
echo "$pid" >"$dir/pid"

# The socket appears before the compositor serves: ready once a client's round trip answers.
tries=0
until [ -S "$dir/runtime/$socket" ] &&
  env -u WAYLAND_SOCKET XDG_RUNTIME_DIR="$dir/runtime" WAYLAND_DISPLAY="$socket" \
    weston-info >/dev/null 2>&1; do
  tries=$((tries + 1))
  if ! kill -0 "$pid" 2>/dev/null || [ $tries -ge 200 ]; then
    echo "weston-start.sh: weston did not come up; see $dir/log and $dir/log.stderr" >&2
    bash "$(dirname "${BASH_SOURCE[0]}")/weston-stop.sh" "$dir" || true
    exit 1
  fi
  sleep 0.05
done
echo "XDG_RUNTIME_DIR=$dir/runtime"
echo "WAYLAND_DISPLAY=$socket"
