#!/usr/bin/env bash
# The whole test run of a fresh Debian machine: packages, build, every test;
# then the same tests again in a second tree (build-asan) under
# AddressSanitizer and UndefinedBehaviorSanitizer, where the first error a
# sanitizer reports fails its test. Arguments go to both ctest runs.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/build.sh"
# -O1 and line tables only: the sanitizers' reports keep their file:line at a
# smaller build cost than with full optimisation and debug information.
cmake -S "$top" -B "$top/build-asan" -G Ninja -DWITH_SANITIZERS=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG"
cmake --build "$top/build-asan" --parallel

status=0
for tree in build build-asan; do
  echo "== Tests in $tree"
  (cd "$top/$tree" && ctest --output-on-failure --parallel "$(nproc)" --timeout 600 "$@") || status=1
done
exit $status
