#!/usr/bin/env bash
# Runs every fuzz target of the sanitizer build for a bounded time.
#   scripts/fuzz.sh [seconds per target, default 60]
# Each target starts from its committed seed corpus (tests/fuzz/corpus/<name>)
# in a scratch copy, so the repository is never written. A crash, leak,
# sanitizer report, failed check or JUCE assertion (other than while the
# target loads the input itself) stops the target with an error; the input
# that caused it is left in build/fuzz-findings/<name>/ to be kept as a
# regression case in tests/fuzz/regressions/<name>/.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"
fuzzers="$root/build/asan/tests/fuzz"
findings="$root/build/fuzz-findings"

shopt -s nullglob
targets=("$fuzzers"/gyrex_fuzz_*Fuzzer)
if [ ${#targets[@]} -eq 0 ]; then
    echo "fuzz: no fuzz targets in $fuzzers; run scripts/build.sh asan first" >&2
    exit 1
fi

status=0
for target in "${targets[@]}"; do
    name="$(basename "$target")"
    name="${name#gyrex_fuzz_}"
    name="$(echo "${name%Fuzzer}" | tr '[:upper:]' '[:lower:]')"

    corpus="$(mktemp -d)"
    cp "$root/tests/fuzz/corpus/$name"/* "$corpus"/
    mkdir -p "$findings/$name"

    log="$findings/$name/fuzz.log"
    if "$target" "$corpus" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
            -print_final_stats=1 -artifact_prefix="$findings/$name/" > "$log" 2>&1; then
        runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo '?')"
        echo "fuzz: $name: $runs executions in ${seconds} s, corpus of $(ls "$corpus" | wc -l) inputs, no findings"
    else
        echo "fuzz: $name FAILED; the input and the report are in $findings/$name/" >&2
        tail -40 "$log" >&2
        status=1
    fi
    rm -rf "$corpus"
done

exit $status
