#!/usr/bin/env bash
# Measures the plug-in's cost beside peer LV2 plug-ins (Calf Rotary Speaker,
# Calf Reverb, mda Leslie) in the release build.
#   scripts/bench.sh              the timed comparison; draws docs/performance.png
#   scripts/bench.sh --callgrind  instructions per frame in our run(), with the
#                                 profiles in build/release/callgrind
# Other arguments go to gyrex_peer_benchmark (for example --rounds 20000).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
mode="timed"
if [ "${1:-}" = "--callgrind" ]; then
    mode="callgrind"
    shift
fi

"$root/scripts/setup.sh" calf-plugins mda-lv2 valgrind
"$root/scripts/build.sh" release gyrex_peer_benchmark gyrex_peer_chart

build="$root/build/release"
benchmark="$build/benchmarks/gyrex_peer_benchmark"

if [ "$mode" = "callgrind" ]; then
    "$benchmark" --callgrind --out "$build/callgrind" "$@"
    echo "Read a profile with: callgrind_annotate $build/callgrind/callgrind.defaults.out"
    exit 0
fi

"$benchmark" --results "$build/peer-benchmark.tsv" "$@"
"$build/benchmarks/gyrex_peer_chart" "$build/peer-benchmark.tsv" "$root/docs/performance.png"
