#!/usr/bin/env bash
# Prints what kalvestrin costs the machine beside cava, both running at once, each recording the
# monitor of its own private sound server's null output while the same music-like sound plays
# into both, then while the output plays only zeros. For each configuration: CPU % of a core
# (utime + stime over the window) of each program and of its sound server (on PipeWire the sum of
# pipewire, wireplumber and pipewire-pulse), wake-ups a second (voluntary context switches of all
# threads), and each program's system calls a frame (strace -c in a window of its own after the
# CPU window, since strace itself costs; kalvestrin draws 200/3 frames a second, cava 60); then
# the ratios kalvestrin against cava (a frame is the nominal one, also when a program draws
# nothing new in silence). Configurations: kalvestrin under Xvfb at its default size
# and at a bar area of 1920 x 1080, and under a headless weston at its default size; all three on
# PulseAudio and on PipeWire. At the end, the capture's click latency from
# BUILD_DIR/bench/audio/kalvestrin_audio_figures when it is built (on PipeWire too when that
# build can start PipeWire).
# cava (Debian's package, installed here when missing) draws 32 bars at 60 frames a second as raw
# binary output into /dev/null and never sleeps in silence (sleep_timer 0).
# Usage: run-machine-figures.sh BUILD_DIR [--seconds S] [--strace-seconds T]
#   S: the CPU window of each phase (default 20), after 3 s to settle; T: the strace window
#   (default 5). With KEEP_TMP=1 the run's directory (logs of all servers) stays.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
usage() { echo "usage: $0 BUILD_DIR [--seconds S] [--strace-seconds T]" >&2; exit 2; }
[ $# -ge 1 ] || usage
build=$(cd "$1" && pwd) || usage
shift
seconds=20
strace_seconds=5
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) [ $# -ge 2 ] || usage; seconds=$2; shift 2 ;;
    --strace-seconds) [ $# -ge 2 ] || usage; strace_seconds=$2; shift 2 ;;
    *) usage ;;
  esac
done
[[ "$seconds" =~ ^[0-9]+$ ]] && [ "$seconds" -gt 0 ] || usage
[[ "$strace_seconds" =~ ^[0-9]+$ ]] && [ "$strace_seconds" -gt 0 ] || usage
settle=3
title="kalvestrin 2.0 - FFT Stereo Spectrum Analyzer"
default_bar_height=131  # the bar area of a window at its default size
program=$build/app/kalvestrin
[ -x "$program" ] || { echo "run-machine-figures.sh: build $program first" >&2; exit 1; }
for tool in Xvfb xdotool strace pacat pactl pulseaudio pipewire wireplumber pipewire-pulse weston \
  weston-info python3 setpriv dbus-daemon; do
  command -v "$tool" >/dev/null ||
    { echo "run-machine-figures.sh: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done
if ! command -v cava >/dev/null; then
  echo "run-machine-figures.sh: installing Debian's cava" >&2
  sudo=()
  [ "$(id -u)" = 0 ] || sudo=(sudo)
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y cava >&2 ||
    { echo "run-machine-figures.sh: could not install cava" >&2; exit 1; }
fi
figures=(python3 "$here/machine_figures.py")

tmp=$(mktemp -d /tmp/kalvestrin-machine.XXXXXX)
results=$tmp/results
: >"$results"
xvfb_pid=""
players=()       # process groups of the sound players (setsid)
programs=()      # kalvestrin, cava
daemon_kind=""   # pulse or pipewire, while two daemons run
stop_players() {
  local p
  for p in "${players[@]}"; do kill -TERM -- "-$p" 2>/dev/null || true; done
  for p in "${players[@]}"; do wait "$p" 2>/dev/null || true; done
  players=()
}
stop_programs() {
  local p
  for p in "${programs[@]}"; do kill -TERM "$p" 2>/dev/null || true; done
  for p in "${programs[@]}"; do wait "$p" 2>/dev/null || true; done
  programs=()
}
stop_daemons() {
  case "$daemon_kind" in
    pulse) for d in k c; do bash "$root/scripts/pulse-stop.sh" "$tmp/pulse-$d" || true; done ;;
    pipewire) for d in k c; do bash "$root/scripts/pipewire-stop.sh" "$tmp/pipewire-$d" || true; done ;;
  esac
  daemon_kind=""
}
cleanup() {
  set +e
  stop_programs
  stop_players
  stop_daemons
  bash "$root/scripts/weston-stop.sh" "$tmp/weston"
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  [ -n "${KEEP_TMP:-}" ] || rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

fail() { echo "run-machine-figures.sh: $*" >&2; exit 1; }

# One X server and one compositor for all configurations, each with room for a bar area of
# 1920 x 1080 and the window's menu bar.
exec {fd}>"$tmp/display"
Xvfb -displayfd "$fd" -screen 0 2000x1200x24 -nolisten tcp >"$tmp/xvfb.log" 2>&1 &
xvfb_pid=$!
exec {fd}>&-
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
[ -s "$tmp/display" ] || fail "Xvfb did not start; see $tmp/xvfb.log"
display=":$(cat "$tmp/display")"
weston_env=$(bash "$root/scripts/weston-start.sh" "$tmp/weston" 2000x1200) ||
  fail "weston did not start"
wayland_runtime=$(sed -n 's/^XDG_RUNTIME_DIR=//p' <<<"$weston_env")
wayland_display=$(sed -n 's/^WAYLAND_DISPLAY=//p' <<<"$weston_env")
mkdir -m 700 "$tmp/x-runtime"
mkdir -p "$tmp/home-k" "$tmp/home-c"

# cava's own configuration: raw output nobody reads, the monitor of its server's null output.
cat >"$tmp/cava.conf" <<'EOF'
[general]
framerate = 60
bars = 32
sleep_timer = 0

[input]
method = pulse
source = kalvestrin_out.monitor

[output]
method = raw
raw_target = /dev/null
data_format = binary
EOF

# Starts the two servers of one kind (pulse or pipewire); sets server_k, server_c and the pids
# whose CPU counts as each server's.
start_daemons() {
  local kind=$1 d line who
  daemon_kind=$kind
  for d in k c; do
    who=kalvestrin
    [ "$d" = c ] && who=cava
    if [ "$kind" = pulse ]; then
      line=$(bash "$root/scripts/pulse-start.sh" "$tmp/pulse-$d") ||
        fail "the PulseAudio daemon for $who did not start"
      declare -g "daemon_pids_$d=$(cat "$tmp/pulse-$d/pid")"
    else
      line=$(bash "$root/scripts/pipewire-start.sh" "$tmp/pipewire-$d") ||
        fail "the PipeWire instance for $who did not start"
      declare -g "daemon_pids_$d=$(cat "$tmp/pipewire-$d/pipewire.pid"),$(
        cat "$tmp/pipewire-$d/wireplumber.pid"),$(cat "$tmp/pipewire-$d/pipewire-pulse.pid")"
    fi
    declare -g "server_$d=${line#PULSE_SERVER=}"
  done
}

# Plays music (or, with "silence", zeros in the same format) into both servers.
play() {
  local what=$1 server
  stop_players
  for server in "$server_k" "$server_c"; do
    if [ "$what" = music ]; then
      PULSE_SERVER=$server setsid bash "$root/scripts/play-tone.sh" --music \
        >>"$tmp/players.log" 2>&1 &
    else
      PULSE_SERVER=$server setsid pacat --playback --raw --format=s16le --rate=44100 \
        --channels=2 --latency-msec=20 --client-name=kalvestrin-silence --stream-name=silence \
        </dev/zero >>"$tmp/players.log" 2>&1 &
    fi
    players+=("$!")
  done
}

start_cava() {
  env -u PULSE_SOURCE -u PULSE_SINK HOME="$tmp/home-c" PULSE_SERVER="$server_c" \
    cava -p "$tmp/cava.conf" </dev/null >>"$tmp/cava.log" 2>&1 &
  cava_pid=$!
  programs+=("$cava_pid")
}

# Starts kalvestrin on x or wayland; with a size WxH (X only) resizes its bar area to it.
start_kalvestrin() {
  local platform=$1 size=${2:-} wid w h menu
  # env takes its -u options before any assignment.
  local env=(env -u PULSE_SOURCE -u PULSE_SINK -u QT_SCALE_FACTOR -u DBUS_SESSION_BUS_ADDRESS)
  if [ "$platform" = x ]; then
    env+=(-u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb DISPLAY="$display"
          XDG_RUNTIME_DIR="$tmp/x-runtime")
  else
    env+=(-u DISPLAY QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY="$wayland_display"
          XDG_RUNTIME_DIR="$wayland_runtime")
  fi
  env+=(HOME="$tmp/home-k" PULSE_SERVER="$server_k")
  (cd "$tmp" && exec "${env[@]}" "$program") </dev/null >>"$tmp/kalvestrin.log" 2>&1 &
  kalvestrin_pid=$!
  programs+=("$kalvestrin_pid")
  if [ "$platform" = wayland ]; then
    # weston places the window itself; the settle time covers its mapping.
    sleep 1
    kill -0 "$kalvestrin_pid" 2>/dev/null || fail "kalvestrin ended; see $tmp/kalvestrin.log"
    return 0
  fi
  wid=""
  for _ in $(seq 100); do
    wid=$(DISPLAY=$display xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -1) ||
      true
    [ -n "$wid" ] && break
    kill -0 "$kalvestrin_pid" 2>/dev/null || fail "kalvestrin ended; see $tmp/kalvestrin.log"
    sleep 0.1
  done
  [ -n "$wid" ] || fail "kalvestrin's window did not appear; see $tmp/kalvestrin.log"
  [ -n "$size" ] || return 0
  eval "$(DISPLAY=$display xdotool getwindowgeometry --shell "$wid")"
  menu=$((HEIGHT - default_bar_height))
  w=${size%x*}
  h=${size#*x}
  DISPLAY=$display xdotool windowsize --sync "$wid" "$w" $((h + menu))
  eval "$(DISPLAY=$display xdotool getwindowgeometry --shell "$wid")"
  [ "$WIDTH" = "$w" ] && [ "$HEIGHT" = $((h + menu)) ] ||
    fail "kalvestrin's window is ${WIDTH}x$HEIGHT, not ${w}x$((h + menu))"
}

# strace -c of both programs at once over the strace window; sets calls_k and calls_c a frame.
count_calls() {
  local k_out=$tmp/strace-k c_out=$tmp/strace-c sk sc
  timeout -s INT "$strace_seconds" strace -c -f -q -p "$kalvestrin_pid" -o "$k_out" \
    2>>"$tmp/strace.log" &
  sk=$!
  timeout -s INT "$strace_seconds" strace -c -f -q -p "$cava_pid" -o "$c_out" 2>>"$tmp/strace.log" &
  sc=$!
  wait "$sk" || true
  wait "$sc" || true
  [ -s "$k_out" ] && [ -s "$c_out" ] || fail "strace could not attach (ptrace not allowed?)"
  calls_k=$(awk -v n="$("${figures[@]}" calls "$k_out")" -v s="$strace_seconds" \
    'BEGIN { printf "%.2f", n / (s * 200 / 3) }')
  calls_c=$(awk -v n="$("${figures[@]}" calls "$c_out")" -v s="$strace_seconds" \
    'BEGIN { printf "%.2f", n / (s * 60) }')
  rm -f "$k_out" "$c_out"
}

measure_phase() {
  local config=$1 phase=$2 name cpu wake
  sleep "$settle"
  for p in "$kalvestrin_pid" "$cava_pid"; do
    kill -0 "$p" 2>/dev/null || fail "a program ended; see $tmp/kalvestrin.log, $tmp/cava.log"
  done
  "${figures[@]}" sample "$seconds" "kalvestrin=$kalvestrin_pid" \
    "kalvestrin-daemon=$daemon_pids_k" "cava=$cava_pid" "cava-daemon=$daemon_pids_c" \
    >"$tmp/sample" || fail "the measurement failed"
  count_calls
  while read -r name cpu wake; do
    local per_frame=-
    [ "$name" = kalvestrin ] && per_frame=$calls_k
    [ "$name" = cava ] && per_frame=$calls_c
    printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$config" "$phase" "$name" "$cpu" "$wake" "$per_frame" \
      >>"$results"
  done <"$tmp/sample"
}

run_config() {
  local config=$1
  shift
  start_kalvestrin "$@"
  play music
  measure_phase "$config" playing
  play silence
  measure_phase "$config" silence
  kill -TERM "$kalvestrin_pid" 2>/dev/null || true
  wait "$kalvestrin_pid" 2>/dev/null || true
  programs=("$cava_pid")
  "${figures[@]}" table "$results" "$config"
}

version() { dpkg-query -W -f='${Version}' "$1" 2>/dev/null || echo "?"; }
echo "kalvestrin beside cava: $seconds s a phase after $settle s to settle, strace over" \
  "$strace_seconds s; CPU in % of one core; calls a frame per nominal frame"
echo "machine: $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)," \
  "$(nproc) CPUs, Linux $(uname -r), load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "pulseaudio $(version pulseaudio), pipewire $(version pipewire-bin)," \
  "wireplumber $(version wireplumber), weston $(version weston), cava $(version cava)"
echo
for kind in pulse pipewire; do
  label=PulseAudio
  [ "$kind" = pipewire ] && label="PipeWire (pipewire-pulse)"
  start_daemons "$kind"
  start_cava
  run_config "$label, Xvfb, default size (bar area 644 x 131)" x
  run_config "$label, Xvfb, bar area 1920 x 1080" x 1920x1080
  run_config "$label, weston, default size" wayland
  stop_programs
  stop_players
  stop_daemons
done

echo "load at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
audio_figures=$build/bench/audio/kalvestrin_audio_figures
if [ -x "$audio_figures" ]; then
  echo "== capture figures: kalvestrin_audio_figures --clicks 20 (on its own private server)"
  "$audio_figures" --clicks 20 2>/dev/null || echo "(kalvestrin_audio_figures failed)"
  # A build that can start PipeWire itself holds the name of its start script.
  if grep -aq pipewire-start.sh "$audio_figures"; then
    echo
    echo "== capture figures: kalvestrin_audio_figures --server pipewire --clicks 20"
    "$audio_figures" --server pipewire --clicks 20 2>/dev/null ||
      echo "(kalvestrin_audio_figures --server pipewire failed)"
  fi
fi
