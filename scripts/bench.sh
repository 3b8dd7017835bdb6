#!/usr/bin/env bash
# Measures the plug-in's cost beside peer LV2 plug-ins (Calf Rotary Speaker,
# Calf Reverb, mda Leslie) in the release build.
#   scripts/bench.sh              the timed comparison; draws docs/performance.png
#   scripts/bench.sh --callgrind  instructions per frame in our run(), with the
#                                 profiles in build/release/callgrind
#   scripts/bench.sh --editor     process start to the window's first paint,
#                                 median of new processes on a virtual display
# Other arguments go to gyrex_peer_benchmark (for example --rounds 20000).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
mode="timed"
case "${1:-}" in
    --callgrind) mode="callgrind"; shift ;;
    --editor) mode="editor"; shift ;;
esac

"$root/scripts/setup.sh" calf-plugins mda-lv2 valgrind
build="$root/build/release"

if [ "$mode" = "editor" ]; then
    "$root/scripts/build.sh" release gyrex_editor_first_paint
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$build/benchmarks/gyrex_editor_first_paint" "$@"
fi

"$root/scripts/build.sh" release gyrex_peer_benchmark gyrex_peer_chart

benchmark="$build/benchmarks/gyrex_peer_benchmark"

if [ "$mode" = "callgrind" ]; then
    "$benchmark" --callgrind --out "$build/callgrind" "$@"
    echo "Read a profile with: callgrind_annotate $build/callgrind/callgrind.defaults.out"
    exit 0
fi

"$benchmark" --results "$build/peer-benchmark.tsv" "$@"
"$build/benchmarks/gyrex_peer_chart" "$build/peer-benchmark.tsv" "$root/docs/performance.png"
