#!/usr/bin/env bash
# Builds the player. (The player itself comes in a later change.)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/build.sh"
echo "The player is not built yet."
