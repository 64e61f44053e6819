#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds kalvestrin and starts it. Arguments go to the program.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" -j"$(nproc)" --target kalvestrin
exec "$root/build/app/kalvestrin" "$@"
