#!/usr/bin/env bash
# Starts the Standalone app on a virtual display with ALSA's null device,
# checks that the window shows the editor with the transport bar under it,
# that the space bar stops and restarts the transport, and that the close
# button quits the app cleanly.
#   run-standalone.sh APP [SCREENSHOT.png]
set -euo pipefail

app="$1"
screenshot="${2:-}"

# A display of its own, so that no other window can take the keyboard.
if [[ -z "${GYREX_STANDALONE_DISPLAY:-}" ]]; then
    GYREX_STANDALONE_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

for tool in xdotool import convert; do
    command -v "$tool" >/dev/null || { echo "missing tool: $tool" >&2; exit 1; }
done

# A home of its own: the app's settings and ALSA's configuration stay out of the user's.
home="$(mktemp -d)"
pid=""
trap '[[ -z "$pid" ]] || kill -KILL "$pid" 2>/dev/null; rm -rf "$home"' EXIT
printf 'pcm.!default { type null }\nctl.!default { type hw card 0 }\n' > "$home/.asoundrc"
export HOME="$home"

fail() { echo "FAIL: $*" >&2; cat "$home/app.log" >&2; exit 1; }

"$app" > "$home/app.log" 2>&1 &
pid=$!

window="$(timeout 30 xdotool search --sync --onlyvisible --name "Gyrex 3V Evar Uvovud" | head -n 1)" \
    || fail "no window appeared"
sleep 1
eval "$(xdotool getwindowgeometry --shell "$window")"

# The 800 x 500 editor with the bar under it, inside the window's frame.
(( WIDTH >= 800 && HEIGHT >= 500 + 36 )) || fail "window is ${WIDTH}x${HEIGHT}"

# Fraction of the bar's pixels close to a colour: the bar is the 36 pixels
# above the window's 1-pixel bottom border.
share() {
    convert "$1" -crop "${WIDTH}x36+0+$((HEIGHT - 37))" +repage \
        -fuzz 12% -fill black +opaque "$2" -fill white -opaque "$2" \
        -colorspace Gray -format "%[fx:mean]" info:
}
above() { awk -v value="$1" -v limit="$2" 'BEGIN { exit !(value > limit) }'; }

shot() {
    import -window "$window" "$home/$1.png"
    echo "$home/$1.png"
}

playing="$(shot playing)"
above "$(share "$playing" "#1293bc")" 0.003 || fail "the Play button does not show the transport playing"
above "$(share "$playing" white)" 0.003 || fail "no white text in the transport bar"
[[ -z "$screenshot" ]] || cp "$playing" "$screenshot"

xdotool mousemove --window "$window" 400 200 key space
sleep 0.5
stopped="$(shot stopped)"
above "$(share "$stopped" "#1293bc")" 0.003 && fail "the space bar did not stop the transport"

xdotool key space
sleep 0.5
above "$(share "$(shot restarted)" "#1293bc")" 0.003 || fail "the space bar did not restart the transport"

# The close button at the right end of the title bar.
xdotool mousemove --window "$window" $((WIDTH - 17)) 13 click 1
for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "the app did not quit"

status=0
wait "$pid" || status=$?
pid=""
(( status == 0 )) || fail "the app exited with status $status"
grep -q "JUCE Assertion failure" "$home/app.log" && fail "JUCE assertions"
grep -q 'name="filterState"' "$home/.config/Gyrex 3V Evar Uvovud.settings" \
    || fail "the app did not save its state on closing"

echo "PASS"
