#!/usr/bin/env bash
# Redraws Resources/WindowArtwork.png.
#   tools/artwork/generate.sh              fetches the Cinzel font with npm
#   tools/artwork/generate.sh FONT.ttf     uses the given serif font instead
# The output is the same on every run with the same font and build.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
font="${1:-}"

if [ -z "$font" ]; then
    work="$(mktemp -d)"
    trap 'rm -rf "$work"' EXIT
    (cd "$work" && npm pack --silent @expo-google-fonts/cinzel@0.4.2 >/dev/null && tar xzf ./*.tgz)
    font="$work/package/600SemiBold/Cinzel_600SemiBold.ttf"
fi

"$root/scripts/build.sh" test gyrex_artwork
"$root/build/test/tools/artwork/gyrex_artwork" "$font" "$root/Resources/WindowArtwork.png"
