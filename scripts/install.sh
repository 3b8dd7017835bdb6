#!/usr/bin/env bash
# Copies the release build into the user's plug-in and program folders.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
artefacts="$root/build/release/Gyrex3VEvarUvovud_artefacts/Release"
name="Gyrex 3V Evar Uvovud"

mkdir -p "$HOME/.vst3" "$HOME/.lv2" "$HOME/.local/bin"

rm -rf "$HOME/.vst3/$name.vst3" "$HOME/.lv2/$name.lv2"
cp -R "$artefacts/VST3/$name.vst3" "$HOME/.vst3/"
cp -R "$artefacts/LV2/$name.lv2" "$HOME/.lv2/"
install -m 755 "$artefacts/Standalone/$name" "$HOME/.local/bin/$name"
install -m 755 "$root/build/release/tools/render/gyrex-render" "$HOME/.local/bin/gyrex-render"

echo "Installed:"
echo "  VST3        $HOME/.vst3/$name.vst3"
echo "  LV2         $HOME/.lv2/$name.lv2"
echo "  Standalone  $HOME/.local/bin/$name"
echo "  Renderer    $HOME/.local/bin/gyrex-render"
