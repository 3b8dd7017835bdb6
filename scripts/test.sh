#!/usr/bin/env bash
# Sets up the machine, builds and runs the whole test suite:
#   1. the test build (plug-in, tests, tools, format-level host tests),
#   2. the same suite under AddressSanitizer + UndefinedBehaviorSanitizer,
#      then each fuzz target for a minute,
#   3. the same suite under ThreadSanitizer.
#   scripts/test.sh --quick   only step 1, for the day-to-day loop
# Other arguments go to ctest (for example -R Parameters).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
quick=0
if [ "${1:-}" = "--quick" ]; then
    quick=1
    shift
fi

"$root/scripts/setup.sh"

run_suite() {
    local kind="$1"
    shift
    echo "== $kind: build"
    "$root/scripts/build.sh" "$kind"
    echo "== $kind: tests"
    (cd "$root/build/$kind" && xvfb-run -a -s "-screen 0 1280x1024x24" \
        ctest --output-on-failure --parallel "$(nproc)" "$@")
}

run_suite test "$@"

if [ "$quick" -eq 1 ]; then
    exit 0
fi

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_init_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0"
run_suite asan "$@"
echo "== asan: fuzzing"
"$root/scripts/fuzz.sh" "${GYREX_FUZZ_SECONDS:-60}"

export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/sanitizers/tsan.supp"
run_suite tsan "$@"
