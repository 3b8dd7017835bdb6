#!/usr/bin/env bash
# Copies the release build into the user's plug-in and program folders.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
artefacts="$root/build/release/Gyrex3VEvarUvovud_artefacts/Release"
name="Gyrex 3V Evar Uvovud"
company="Circlewise Audio"
# Where VST3 hosts on Linux look for a plug-in's presets: ~/.vst3/presets/<company>/<plug-in>/.
vst3_presets="$HOME/.vst3/presets/$company/$name"

mkdir -p "$HOME/.vst3" "$HOME/.lv2" "$HOME/.local/bin"

rm -rf "$HOME/.vst3/$name.vst3" "$HOME/.lv2/$name.lv2"
cp -R "$artefacts/VST3/$name.vst3" "$HOME/.vst3/"
cp -R "$artefacts/LV2/$name.lv2" "$HOME/.lv2/"
rm -rf "$vst3_presets"
mkdir -p "$vst3_presets"
cp "$artefacts/VST3 Presets/"*.vstpreset "$vst3_presets/"
install -m 755 "$artefacts/Standalone/$name" "$HOME/.local/bin/$name"
install -m 755 "$root/build/release/tools/render/gyrex-render" "$HOME/.local/bin/gyrex-render"

echo "Installed:"
echo "  VST3         $HOME/.vst3/$name.vst3"
echo "  VST3 presets $vst3_presets"
echo "  LV2          $HOME/.lv2/$name.lv2 (with its presets)"
echo "  Standalone   $HOME/.local/bin/$name"
echo "  Renderer     $HOME/.local/bin/gyrex-render"
