#!/usr/bin/env bash
# Plays a generated signal into the sound server named by PULSE_SERVER: a tone (default 1000 Hz,
# about half scale, both channels) or, with --music, a few tones plus noise rising and falling.
# Usage: play-tone.sh [--freq HZ] [--seconds S] [--left-only] [--music] [--sink NAME]
# Without --seconds it plays until it is killed (or the server goes away).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
gen=()
device=()
while [ $# -gt 0 ]; do
  case "$1" in
    --freq | --seconds)
      [ $# -ge 2 ] || { echo "play-tone.sh: $1 needs a value" >&2; exit 2; }
      gen+=("$1" "$2")
      shift 2 ;;
    --left-only | --music)
      gen+=("$1")
      shift ;;
    --sink)
      [ $# -ge 2 ] || { echo "play-tone.sh: --sink needs a name" >&2; exit 2; }
      device=("--device=$2")
      shift 2 ;;
    *)
      echo "usage: $0 [--freq HZ] [--seconds S] [--left-only] [--music] [--sink NAME]" >&2
      exit 2 ;;
  esac
done
# Both halves of the pipe end with the script: a kill of the script's process group stops both.
python3 "$here/tone-generator.py" "${gen[@]}" |
  pacat --playback --raw --format=s16le --rate=44100 --channels=2 --latency-msec=20 \
    --client-name=kalvestrin-tone --stream-name=tone "${device[@]}"
