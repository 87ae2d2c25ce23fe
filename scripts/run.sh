#!/usr/bin/env bash
# Installs what is missing, builds, starts the stand-in radio service on its
# default port (127.0.0.1:8765), then the player; the service stops when the
# player closes. Without a display the player runs on a virtual one.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/build.sh"

log=$(mktemp -t radio_service.XXXXXX.log)
"$top/build/tools/radio_service/radio_service" --log "$log" &
service=$!
trap 'kill "$service" 2>/dev/null; wait "$service" 2>/dev/null || true' EXIT
# The service makes its songs and covers first; wait until it listens.
for _ in $(seq 1 200); do
  (exec 3<>/dev/tcp/127.0.0.1/8765) 2>/dev/null && break
  kill -0 "$service" 2>/dev/null || { echo "The radio service did not start (is port 8765 taken?)." >&2; exit 1; }
  sleep 0.1
done
echo "Stand-in radio service on http://127.0.0.1:8765/, requests logged in $log"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: the player runs on a virtual X display (xvfb-run)."
  xvfb-run -a "$top/build/player/lantong_fm"
else
  "$top/build/player/lantong_fm"
fi
