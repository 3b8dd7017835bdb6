#!/usr/bin/env bash
# Sets up the machine, builds the test tree and runs the whole test suite.
# Extra arguments go to ctest (for example -R Parameters).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

"$root/scripts/setup.sh"
"$root/scripts/build.sh" test

cd "$root/build/test"
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure --parallel "$(nproc)" "$@"
