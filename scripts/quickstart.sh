#!/usr/bin/env bash
# Sets up the machine, builds the release, installs the plug-in and renders a
# short demo through it, so there is something to hear straight away.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

"$root/scripts/setup.sh"
"$root/scripts/build.sh" release
"$root/scripts/install.sh"

mkdir -p "$root/out"
"$root/build/release/tools/render/gyrex-render" --output "$root/out/gyrex-demo.wav"
echo "Listen to out/gyrex-demo.wav: a groove travelling round the listener, one turn per bar."
