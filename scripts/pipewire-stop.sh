#!/usr/bin/env bash
# Stops the private PipeWire instance that pipewire-start.sh started under DIR (pipewire-pulse,
# wireplumber, pipewire, then its D-Bus daemon) and waits until each is gone. Does nothing for
# a daemon that does not run there.
# Usage: pipewire-stop.sh DIR
set -euo pipefail
if [ $# -ne 1 ] || [ -z "$1" ]; then
  echo "usage: $0 DIR" >&2
  exit 2
fi
dir=$1

# Clients first: pulse and the session manager leave while the pipewire they talk to still runs.
for name in pipewire-pulse wireplumber pipewire dbus-daemon; do
  bash "$(dirname "${BASH_SOURCE[0]}")/stop-daemon.sh" "$dir/$name.pid" "$name"
done
