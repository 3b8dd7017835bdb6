#!/usr/bin/env bash
# Sets up the machine, builds the release, installs the plug-in and shows where it went.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

"$root/scripts/setup.sh"
"$root/scripts/build.sh" release
"$root/scripts/install.sh"
