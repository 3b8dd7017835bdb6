#!/usr/bin/env bash
# Configures and builds one build tree.
#   scripts/build.sh release   optimised plug-in, Standalone and tools (build/release)
#   scripts/build.sh test      plug-in, tests and tools with JUCE assertions reported (build/test)
#   scripts/build.sh asan      the test build under AddressSanitizer and UndefinedBehaviorSanitizer,
#                              with the fuzz targets (clang, build/asan)
#   scripts/build.sh tsan      the test build under ThreadSanitizer (clang, build/tsan)
# Extra arguments go to the build tool (for example a target name).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
kind="${1:-release}"
shift || true

export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-time_macros}"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"

case "$kind" in
    release)
        options=(-DCMAKE_BUILD_TYPE=Release -DGYREX_BUILD_TESTS=OFF) ;;
    test)
        options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DGYREX_LOG_ASSERTIONS=ON) ;;
    asan)
        options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DGYREX_LOG_ASSERTIONS=ON
                 -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
                 "-DGYREX_SANITIZERS=address,undefined,fuzzer-no-link") ;;
    tsan)
        options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DGYREX_LOG_ASSERTIONS=ON
                 -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
                 -DGYREX_SANITIZERS=thread) ;;
    *)
        echo "usage: $0 release|test|asan|tsan [build-tool arguments]" >&2
        exit 2 ;;
esac

build_dir="$root/build/$kind"
cmake -S "$root" -B "$build_dir" -G Ninja "${options[@]}" >/dev/null
cmake --build "$build_dir" --parallel "$(nproc)" -- "$@"
