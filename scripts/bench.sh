#!/usr/bin/env bash
# Builds the plain tree (./build, as scripts/build.sh does on a fresh Debian
# machine: packages, configure, build) and runs the benchmarks one after the
# other, each printing its own figures. Run it on an otherwise idle machine:
# the figures are times, CPU and wake-ups.
#
#   scripts/bench.sh                  every benchmark with its default runs
#                                     (about a quarter of an hour)
#   scripts/bench.sh --quick          every benchmark with the fewest runs
#                                     that still give each figure (about
#                                     four minutes; the spread means little)
#   scripts/bench.sh NAME [ARGS...]   one benchmark, ARGS passed to it as they
#                                     are (see the head of its source)
#   scripts/bench.sh --list           the benchmarks and their default arguments
#
# --no-build runs what ./build holds without building first.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

# name, program under build/, default arguments, quick arguments. The
# Google Benchmark programs take --benchmark_* options; song_change_bench
# always makes its 500 changes (about two minutes).
benchmarks=(
  "regex_bench|bench/regex/regex_bench||--benchmark_min_time=0.1"
  "playlist_parse_bench|bench/player/playlist_parse_bench||--benchmark_min_time=0.1"
  "web_bench|bench/web/web_bench|--benchmark_repetitions=5 --benchmark_report_aggregates_only=true|--benchmark_min_time=0.1"
  "bass_playback_bench|bench/bass/bass_playback_bench|3|1"
  "large_reply_bench|bench/web/large_reply_bench|5|1"
  "song_change_bench|bench/player/song_change_bench||"
  "slow_link_bench|bench/player/slow_link_bench|24|4"
  "player_process_bench|bench/player/player_process_bench|12 3 20|2 1 5"
)

quick=0
build=1
while [[ $# -gt 0 && $1 == --* ]]; do
  case $1 in
    --quick) quick=1 ;;
    --no-build) build=0 ;;
    --list)
      for entry in "${benchmarks[@]}"; do
        IFS='|' read -r name program full short <<<"$entry"
        printf '%-22s %-40s default: %s  quick: %s\n' "$name" "build/$program" "${full:-(none)}" "${short:-(none)}"
      done
      exit 0 ;;
    *) echo "bench.sh: unknown option $1 (see the head of scripts/bench.sh)" >&2; exit 2 ;;
  esac
  shift
done

only=""
if [[ $# -gt 0 ]]; then
  only=$1
  shift
  known=0
  for entry in "${benchmarks[@]}"; do
    [[ ${entry%%|*} == "$only" ]] && known=1
  done
  if [[ $known == 0 ]]; then
    echo "bench.sh: no benchmark $only (scripts/bench.sh --list)" >&2
    exit 2
  fi
fi

if [[ $build == 1 ]]; then
  "$top/scripts/build.sh"
fi

failed=()
for entry in "${benchmarks[@]}"; do
  IFS='|' read -r name program full short <<<"$entry"
  [[ -n $only && $name != "$only" ]] && continue
  if [[ -n $only ]]; then
    arguments=("$@")
  elif [[ $quick == 1 ]]; then
    read -r -a arguments <<<"$short"
  else
    read -r -a arguments <<<"$full"
  fi
  echo
  echo "== $name ${arguments[*]:-}"
  if [[ ! -x $top/build/$program ]]; then
    echo "bench.sh: build/$program is not built" >&2
    failed+=("$name")
    continue
  fi
  started=$SECONDS
  if (cd "$top/build" && "./$program" "${arguments[@]}"); then
    echo "== $name: done in $((SECONDS - started)) s"
  else
    echo "== $name: FAILED (exit $?) after $((SECONDS - started)) s"
    failed+=("$name")
  fi
done

echo
if [[ ${#failed[@]} -gt 0 ]]; then
  echo "== Failed: ${failed[*]}"
  exit 1
fi
echo "== Every benchmark ran."
