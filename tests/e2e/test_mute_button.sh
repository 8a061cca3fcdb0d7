#!/usr/bin/env bash
# The speaker button: the music plays through the real audio path (recorded by SDL's disk audio
# driver as 48 kHz stereo 32-bit float), a real click on the button crosses out the note and
# silences the output, and a second click brings both back.
source "$(dirname "$0")/lib.sh"
GAME=$1

start_display
AUDIO="$WORK_DIR/audio.raw"
start_game "$GAME" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$AUDIO"
window=$(wait_for_window)
read -r left top < <(window_origin "$window")

button_image() {
  import -window root -crop "18x22+$((left + 8))+$((top + 8))" "$WORK_DIR/$1.png"
}

# Peak absolute sample of the bytes recorded between two offsets.
peak_between() {
  python3 - "$AUDIO" "$1" "$2" <<'PY'
import struct, sys
path, start, end = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
start -= start % 8
with open(path, "rb") as f:
    f.seek(start)
    data = f.read(max(0, end - start) // 8 * 8)
samples = struct.unpack(f"<{len(data) // 4}f", data)
print(max((abs(s) for s in samples), default=0.0))
PY
}
size() { stat -c %s "$AUDIO" 2>/dev/null || echo 0; }

sleep 2
[[ -s "$AUDIO" ]] || fail "nothing was written to the audio device"
before=$(size); sleep 1; after=$(size)
(( after > before )) || fail "the audio stream is not running"
peak=$(peak_between "$before" "$after")
python3 -c "import sys; sys.exit(0 if $peak > 0.01 else 1)" || fail "the music is silent (peak $peak)"

button_image note
xdotool mousemove $((left + 17)) $((top + 19)) click 1
sleep 1
button_image crossed
differ=$(differing_pixels "$WORK_DIR/note.png" "$WORK_DIR/crossed.png")
(( differ > 0 )) || fail "the speaker button did not change when clicked"
before=$(size); sleep 1; after=$(size)
peak=$(peak_between "$before" "$after")
[[ "$peak" == "0.0" ]] || fail "the output is not silent after muting (peak $peak)"

xdotool click 1
sleep 1
button_image unmuted
differ=$(differing_pixels "$WORK_DIR/note.png" "$WORK_DIR/unmuted.png")
[[ "$differ" == 0 ]] || fail "the note did not come back after the second click"
before=$(size); sleep 1; after=$(size)
peak=$(peak_between "$before" "$after")
python3 -c "import sys; sys.exit(0 if $peak > 0.01 else 1)" || fail "the music did not come back (peak $peak)"
# SDL's disk driver announces itself on standard error; nothing else may appear there.
unexpected=$(grep -v -e '^CRITICAL: You are using the SDL disk i/o audio driver!$' -e '^CRITICAL:  Writing to file' \
  "$WORK_DIR/stderr" || true)
[[ -z "$unexpected" ]] || fail "unexpected output on standard error: $unexpected"
echo "mute button test passed"
