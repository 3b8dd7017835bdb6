#!/usr/bin/env bash
# Starts the Standalone app on a virtual display with ALSA's null device,
# checks that the window shows the editor with the transport bar under it,
# that the orbit marker moves while the transport plays and rests while it is
# stopped, that the space bar stops and restarts the transport, and that the
# close button quits the app cleanly.
#   run-standalone.sh APP [SCREENSHOT.png [ORBIT-STRIP.png]]
# ORBIT-STRIP.png gets the orbit in the four shots taken while playing, side
# by side. ALSA's null device lets the app process as fast as it can, so the
# sound turns many times faster than it would be heard; for pictures,
# GYREX_STANDALONE_PACED=1 plays through JACK's dummy driver in real time
# instead (needs jackd2 and libasound2-plugins), and GYREX_STANDALONE_TEMPO=BPM
# starts the transport at that tempo.
set -euo pipefail

app="$1"
screenshot="${2:-}"
strip="${3:-}"

# A display of its own, so that no other window can take the keyboard.
if [[ -z "${GYREX_STANDALONE_DISPLAY:-}" ]]; then
    GYREX_STANDALONE_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

for tool in xdotool import convert compare; do
    command -v "$tool" >/dev/null || { echo "missing tool: $tool" >&2; exit 1; }
done

# A home of its own: the app's settings and ALSA's configuration stay out of the user's.
home="$(mktemp -d)"
pid=""
jack=""
trap '[[ -z "$pid" ]] || kill -KILL "$pid" 2>/dev/null; [[ -z "$jack" ]] || kill "$jack" 2>/dev/null; rm -rf "$home"' EXIT
export HOME="$home"

if [[ -n "${GYREX_STANDALONE_PACED:-}" ]]; then
    export JACK_DEFAULT_SERVER="gyrex-standalone-$$" JACK_NO_AUDIO_RESERVATION=1
    jackd -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 512 > "$home/jack.log" 2>&1 &
    jack=$!
    sleep 1
    device='type plug slave.pcm { type jack playback_ports { 0 system:playback_1 1 system:playback_2 }
                                        capture_ports { 0 system:capture_1 1 system:capture_2 } }'
else
    device='type null'
fi
printf 'pcm.!default { %s }\nctl.!default { type hw card 0 }\n' "$device" > "$home/.asoundrc"

if [[ -n "${GYREX_STANDALONE_TEMPO:-}" ]]; then
    mkdir -p "$home/.config"
    printf '<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n  <VALUE name="transportTempo" val="%s"/>\n</PROPERTIES>\n' \
        "$GYREX_STANDALONE_TEMPO" > "$home/.config/Gyrex 3V Evar Uvovud.settings"
fi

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

# Waits for the Play button's teal to show (or, with "absent", to go); the
# slower sanitizer builds take a while to paint. Leaves the last shot in $last.
teal="#1293bc"
last=""
wait_for_teal() {
    for _ in $(seq 40); do
        last="$(shot "$1")"
        if above "$(share "$last" "$teal")" 0.003; then
            [[ "${2:-}" != absent ]] && return 0
        else
            [[ "${2:-}" == absent ]] && return 0
        fi
        sleep 0.5
    done
    return 1
}

# The part of the window round the editor's vortex that the orbit marker
# may reach; the editor sits on the bar.
orbit_crop="228x228+$(( (WIDTH - 800) / 2 + 280 ))+$(( HEIGHT - 1 - 36 - 500 + 108 ))"
orbit_shot() {
    import -window "$window" "$home/$1-window.png"
    convert "$home/$1-window.png" -crop "$orbit_crop" +repage "$home/$1.png"
    echo "$home/$1.png"
}
differing_pixels() { compare -metric AE "$1" "$2" null: 2>&1 || true; }

wait_for_teal playing || fail "the Play button does not show the transport playing"
above "$(share "$last" white)" 0.003 || fail "no white text in the transport bar"
[[ -z "$screenshot" ]] || cp "$last" "$screenshot"

frames=("$(orbit_shot orbit1)")
for n in 2 3 4; do
    sleep 0.35
    frames+=("$(orbit_shot "orbit$n")")
    (( $(differing_pixels "${frames[-2]}" "${frames[-1]}") > 20 )) \
        || fail "the orbit marker did not move in 0.35 s of playing"
done
[[ -z "$strip" ]] || convert "${frames[@]}" -bordercolor "#05070f" -border 2 +append "$strip"

xdotool mousemove --window "$window" 400 200 key space
wait_for_teal stopped absent || fail "the space bar did not stop the transport"

# Stopped, the marker goes back to the front of the circle and stays there.
resting=0
for _ in $(seq 15); do
    before="$(orbit_shot rest1)"
    sleep 0.35
    if [[ "$(differing_pixels "$before" "$(orbit_shot rest2)")" == 0 ]]; then
        resting=1
        break
    fi
done
(( resting )) || fail "the orbit marker did not come to rest with the transport stopped"

xdotool key space
wait_for_teal restarted || fail "the space bar did not restart the transport"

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
