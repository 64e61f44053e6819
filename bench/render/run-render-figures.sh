#!/usr/bin/env bash
# Frames per second of kalvestrin-render for a 10-minute stereo file, to a PNG and to a video
# thrown away, at the window's size and at 1920 x 1080; and ffmpeg's showfreqs filter on the same
# file at the same frame rate and sizes, as a yardstick.
# Usage: bash bench/render/run-render-figures.sh [BUILD_DIR]   (default: build)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-build}
renderer="$root/$build/app/render/kalvestrin-render"
[ -x "$renderer" ] || { echo "no $renderer: build first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

seconds=600
sox -n -r 44100 -c 2 -b 16 "$work/long.wav" synth "$seconds" pinknoise tremolo 1.5 80 2>/dev/null
# One frame every 15 ms: the last frame within 600 s is frame 40000.
frames=$((seconds * 200 / 3))

now() { date +%s.%N; }
report() {  # label, frames, seconds
  awk -v label="$1" -v n="$2" -v t="$3" -v real="$seconds" \
    'BEGIN { printf "%-40s %6d frames %7.2f s %8.0f frames/s %6.1f x real time\n",
             label, n, t, n / t, real / t }'
}
run() {  # label, command...
  local label=$1
  shift
  local start end
  start=$(now)
  "$@"
  end=$(now)
  report "$label" "$frames" "$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')"
}

echo "10-minute stereo file, 44100 Hz; $(nproc) cores; $(uname -m)"
for size in 644x131 1920x1080; do
  run "kalvestrin-render $size to PNG" "$renderer" --quiet "$work/long.wav" --size "$size" \
    -o "$work/bars.png"
  run "kalvestrin-render $size to video" \
    sh -c '"$0" --quiet "$1" --size "$2" --video - >/dev/null' "$renderer" "$work/long.wav" "$size"
done
# showfreqs makes a frame every (1 - overlap) * win_size samples, whatever its rate: this
# overlap makes that 661.5 samples, the renderer's 15 ms, so that both make the same frames.
overlap=$(awk 'BEGIN { printf "%.9f", 1 - 661.5 / 2048 }')
if command -v ffmpeg >/dev/null; then
  for size in 644x131 1920x1080; do
    start=$(now)
    made=$(ffmpeg -nostdin -hide_banner -i "$work/long.wav" \
             -filter_complex "showfreqs=s=$size:rate=200/3:win_size=2048:overlap=$overlap" -f null - 2>&1 |
           tr '\r' '\n' | sed -n 's/^frame= *\([0-9]*\).*/\1/p' | tail -1)
    end=$(now)
    report "ffmpeg showfreqs $size" "$made" "$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')"
  done
fi
