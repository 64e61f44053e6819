#!/usr/bin/env bash
# Stops the private weston that weston-start.sh started under DIR and waits until it is gone
# (its shell and keyboard clients end with it). Does nothing when none runs there.
# Usage: weston-stop.sh DIR
set -euo pipefail
if [ $# -ne 1 ] || [ -z "$1" ]; then
  echo "usage: $0 DIR" >&2
  exit 2
fi
exec bash "$(dirname "${BASH_SOURCE[0]}")/stop-daemon.sh" "$1/pid" weston
