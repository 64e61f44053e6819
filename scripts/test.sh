#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds kalvestrin and runs every test: the normal build,
# then the tests again under AddressSanitizer and UndefinedBehaviorSanitizer, and the
# concurrency tests under ThreadSanitizer. Each test starts the sound server or X server it needs.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc)
bash "$root/scripts/setup.sh"

build() {  # folder, cmake options...
  local dir=$1
  shift
  cmake -S "$root" -B "$root/$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$root/$dir" -j"$jobs"
}

echo "== tests"
build build
ctest --test-dir "$root/build" -j"$jobs" --output-on-failure --no-tests=error

echo "== tests under address and undefined-behaviour sanitizers"
build build-asan -DKALVESTRIN_SANITIZE=address,undefined -DKALVESTRIN_BUILD_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
LSAN_OPTIONS=suppressions="$root/scripts/lsan.supp":print_suppressions=0 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$root/build-asan" -j"$jobs" -LE e2e --output-on-failure --no-tests=error

echo "== concurrency tests under thread sanitizer"
build build-tsan -DKALVESTRIN_SANITIZE=thread -DKALVESTRIN_BUILD_APP=OFF \
  -DKALVESTRIN_BUILD_RENDER=OFF -DKALVESTRIN_BUILD_BENCH=OFF
TSAN_OPTIONS=halt_on_error=1 \
  ctest --test-dir "$root/build-tsan" -j"$jobs" -L tsan --output-on-failure --no-tests=error

echo "== the Debian package: built by cpack, checked by lintian, installed with apt-get, run, removed"
# Changes the machine while it runs (through sudo when not root) and leaves it as it was.
python3 "$root/tests/package/package_test.py" "$root/build"
