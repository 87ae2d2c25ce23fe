#!/usr/bin/env bash
# The whole test run of a fresh Debian machine: packages, build, every test.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/build.sh"
cd "$top/build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600 "$@"
