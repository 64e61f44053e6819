#!/usr/bin/env bash
# Starts a private PipeWire instance for tests and demos, everything under DIR: a D-Bus session bus
# of its own (DIR/bus, no service activation), pipewire, wireplumber and pipewire-pulse, without
# realtime scheduling (no RTKit on the private bus, CAP_SYS_NICE and CAP_SYS_RESOURCE dropped, no
# RLIMIT_RTPRIO). One null output, SINK_NAME (default kalvestrin_out, 44100 Hz stereo), is defined
# in pipewire's own configuration, so that it outlives a restart of pipewire-pulse; it is the
# default output, and its monitor is the source SINK_NAME.monitor. WirePlumber looks for no ALSA,
# Bluetooth or camera devices, so that a private instance never opens a real card.
# Prints PULSE_SERVER=unix:DIR/runtime/pulse/native once pactl answers there, lists the sink and
# names it as the default; each daemon's pid goes to DIR/NAME.pid and its log to DIR/NAME.log
# (NAME: dbus-daemon, pipewire, wireplumber, pipewire-pulse). pipewire-stop.sh DIR stops it all.
#
# Usage: pipewire-start.sh DIR [SINK_NAME]
#        pipewire-start.sh --restart-pulse DIR
# --restart-pulse stops only pipewire-pulse, waits until it is gone, starts it again with the
# same environment and prints the PULSE_SERVER line again once pactl answers: pulse clients lose
# their connection and must come back by themselves. The null sink stays, since pipewire owns it.
#
# A second output at run time, through pipewire-pulse (PULSE_SERVER set as printed):
#   pactl load-module module-null-sink sink_name=second rate=44100 channels=2  # prints its index
#   pactl set-default-sink second     # the default output, and its monitor the default source
#   pactl set-default-sink kalvestrin_out
#   pactl unload-module INDEX         # the default falls back to the sink that remains
# Such a module lives in pipewire-pulse: a restart of pipewire-pulse removes that sink. A sink
# that WirePlumber was told to make the default is remembered under DIR/state and chosen again
# whenever a sink of that name appears.
# Unlike PulseAudio, the default source does not follow the default sink: WirePlumber makes the
# first sink's monitor the default source and keeps it there, and pipewire-pulse resolves
# @DEFAULT_MONITOR@ to that default source too. A client that records the default output's
# monitor takes the default sink's name and appends ".monitor".
set -euo pipefail
usage() {
  echo "usage: $0 DIR [SINK_NAME] | $0 --restart-pulse DIR" >&2
  exit 2
}
restart=0
if [ "${1:-}" = --restart-pulse ]; then
  restart=1
  shift
  [ $# -eq 1 ] || usage
fi
[ $# -ge 1 ] && [ $# -le 2 ] && [ -n "$1" ] || usage
mkdir -p "$1"
dir=$(cd "$1" && pwd)
server="unix:$dir/runtime/pulse/native"

# The daemons must find none of a session's servers, buses or configuration: only what lies
# under DIR. No DISPLAY either, or pipewire's X11 bell module connects to it.
daemon_env=(
  env -u DISPLAY -u WAYLAND_DISPLAY -u PULSE_SERVER -u PULSE_SOURCE -u PULSE_SINK
  -u PULSE_RUNTIME_PATH -u PULSE_STATE_PATH -u PULSE_COOKIE -u PIPEWIRE_REMOTE
  -u PIPEWIRE_CONFIG_DIR -u PIPEWIRE_CONFIG_NAME -u PIPEWIRE_CONFIG_PREFIX
  -u WIREPLUMBER_CONFIG_DIR -u WIREPLUMBER_DATA_DIR -u XDG_CONFIG_DIRS -u JACK_DEFAULT_SERVER
  HOME="$dir/home" XDG_CONFIG_HOME="$dir/config" XDG_STATE_HOME="$dir/state"
  XDG_DATA_HOME="$dir/home/.local/share" XDG_CACHE_HOME="$dir/home/.cache"
  XDG_RUNTIME_DIR="$dir/runtime" PIPEWIRE_RUNTIME_DIR="$dir/runtime"
  DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/bus" DBUS_SYSTEM_BUS_ADDRESS="unix:path=$dir/no-bus"
)
# Tests run as root: without CAP_SYS_NICE a daemon cannot make itself realtime or raise its
# priority, and without CAP_SYS_RESOURCE it cannot lift the RLIMIT_RTPRIO of 0 set below.
cap_eff=$((16#$(sed -n 's/^CapEff:[[:space:]]*//p' /proc/self/status)))
no_rt=()
if [ $(((cap_eff >> 23) & 3)) -ne 0 ]; then
  no_rt=(setpriv --inh-caps=-sys_nice,-sys_resource --ambient-caps=-sys_nice,-sys_resource
         --bounding-set=-sys_nice,-sys_resource --)
fi

# Starts one daemon in the background with the private environment; its pid goes to
# DIR/NAME.pid. ulimit in the subshell alone: no realtime priority and no negative nice value.
launch() {
  local name=$1
  shift
  (
    ulimit -r 0 -e 0 2>/dev/null || true
    exec "${daemon_env[@]}" "${no_rt[@]}" "$@"
  ) </dev/null >>"$dir/$name.log" 2>&1 &
  echo $! >"$dir/$name.pid"
}

# Runs, and is the daemon of that name, or the launcher's subshell, env or setpriv on their way
# to it on a busy machine: neither a recycled pid nor a zombie nobody reaps.
alive() {
  local comm
  comm=$(cat "/proc/$1/comm" 2>/dev/null) || return 1
  case "$comm" in "$2" | bash | env | setpriv) ;; *) return 1 ;; esac
  ! grep -q '^State:[[:space:]]*[ZX]' "/proc/$1/status" 2>/dev/null
}

fail() {
  echo "pipewire-start.sh: $1; see $dir/$2.log" >&2
  [ "$restart" = 1 ] || bash "$(dirname "${BASH_SOURCE[0]}")/pipewire-stop.sh" "$dir" || true
  exit 1
}

# Waits up to 10 s for a condition (a command) while the daemon NAME still runs.
wait_for() {
  local name=$1 pid
  shift
  pid=$(cat "$dir/$name.pid")
  for _ in $(seq 200); do
    "$@" && return 0
    alive "$pid" "$name" || fail "$name ended while it started" "$name"
    sleep 0.05
  done
  fail "$name did not come up in 10 s" "$name"
}

pulse_pactl() { env -u PULSE_SINK -u PULSE_SOURCE PULSE_SERVER="$server" pactl "$@" 2>/dev/null; }
pulse_answers() { pulse_pactl info >/dev/null; }
sink_is_default() {
  pulse_pactl list short sinks | cut -f2 | grep -qx "$sink" &&
    [ "$(pulse_pactl get-default-sink)" = "$sink" ]
}

# Waits until the pid is gone; a zombie waits only for whoever reaps orphans and holds nothing.
wait_gone() {
  local pid=$1 state i
  for i in $(seq 500); do
    state=$(sed -n 's/^State:[[:space:]]*\([A-Z]\).*/\1/p' "/proc/$pid/status" 2>/dev/null) || true
    if [ -z "$state" ] || [ "$state" = Z ] || [ "$state" = X ]; then return 0; fi
    # Five seconds are enough for a clean exit.
    [ "$i" = 250 ] && { kill -KILL "$pid" 2>/dev/null || true; }
    sleep 0.02
  done
  return 1
}

if [ "$restart" = 1 ]; then
  [ -f "$dir/pipewire-pulse.pid" ] || { echo "pipewire-start.sh: nothing runs under $dir" >&2; exit 1; }
  pid=$(cat "$dir/pipewire-pulse.pid")
  if [[ "$pid" =~ ^[0-9]+$ ]] && alive "$pid" pipewire-pulse; then
    kill -TERM "$pid" 2>/dev/null || true
    wait_gone "$pid" || fail "pipewire-pulse did not end" pipewire-pulse
  fi
  alive "$(cat "$dir/pipewire.pid")" pipewire || fail "pipewire no longer runs" pipewire
  launch pipewire-pulse pipewire-pulse
  wait_for pipewire-pulse pulse_answers
  echo "PULSE_SERVER=$server"
  exit 0
fi

sink=${2:-kalvestrin_out}
[[ "$sink" =~ ^[A-Za-z0-9_.-]+$ ]] || { echo "pipewire-start.sh: bad sink name $sink" >&2; exit 2; }
for name in dbus-daemon pipewire wireplumber pipewire-pulse; do
  if [ -f "$dir/$name.pid" ]; then
    echo "pipewire-start.sh: $dir/$name.pid exists; run pipewire-stop.sh $dir first" >&2
    exit 1
  fi
done
mkdir -p "$dir/home" "$dir/state" "$dir/config/pipewire/pipewire.conf.d" \
  "$dir/config/wireplumber/main.lua.d" "$dir/config/wireplumber/bluetooth.lua.d" "$dir/runtime"
chmod 700 "$dir/runtime"
rm -f "$dir/bus" "$dir/runtime/pipewire-0" "$dir/runtime/pipewire-0.lock" \
  "$dir/runtime/pulse/native" "$dir"/*.log

# The null output belongs to pipewire itself, and the graph runs at the sink's rate, so that a
# 44100 Hz client is not resampled.
cat >"$dir/config/pipewire/pipewire.conf.d/kalvestrin-null.conf" <<EOF
context.properties = {
    default.clock.rate          = 44100
    default.clock.allowed-rates = [ 44100 ]
}
context.objects = [
    {   factory = adapter
        args = {
            factory.name            = support.null-audio-sink
            node.name               = "$sink"
            node.description        = "kalvestrin null output"
            media.class             = Audio/Sink
            audio.position          = [ FL FR ]
            audio.rate              = 44100
            monitor.channel-volumes = true
            monitor.passthrough     = true
            adapter.auto-port-config = {
                mode     = dsp
                monitor  = true
                position = preserve
            }
        }
    }
]
EOF
# Files of the same name in XDG_CONFIG_HOME replace the packaged ones: no device monitors.
cat >"$dir/config/wireplumber/main.lua.d/51-kalvestrin-no-devices.lua" <<'EOF'
alsa_monitor.enabled = false
v4l2_monitor.enabled = false
libcamera_monitor.enabled = false
EOF
cat >"$dir/config/wireplumber/bluetooth.lua.d/51-kalvestrin-no-devices.lua" <<'EOF'
bluez_monitor.enabled = false
EOF
# A bus of our own: no service activation, so nothing else is started through it.
cat >"$dir/dbus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$dir/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF

launch dbus-daemon dbus-daemon --config-file="$dir/dbus.conf" --nofork --nopidfile
wait_for dbus-daemon test -S "$dir/bus"
launch pipewire pipewire
wait_for pipewire test -S "$dir/runtime/pipewire-0"
launch wireplumber wireplumber
launch pipewire-pulse pipewire-pulse
wait_for pipewire-pulse pulse_answers
# WirePlumber names the default output a moment after it has seen the sink.
wait_for wireplumber sink_is_default
echo "PULSE_SERVER=$server"
