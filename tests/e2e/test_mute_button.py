"""The speaker button: the music plays through the real audio path (recorded by SDL's disk audio
driver as 48 kHz stereo 32-bit float), a real click on the button crosses out the note and
silences the output, and a second click brings both back."""

import array
import time
from pathlib import Path

from harness import differing_pixels
from harness.pictures import speaker_area, speaker_point

FRAME_BYTES = 8  # one stereo frame of 32-bit float samples

# SDL's disk driver announces itself on standard error; nothing else may appear there.
DISK_DRIVER_ANNOUNCEMENT = "CRITICAL: You are using the SDL disk i/o audio driver!"
DISK_DRIVER_FILE = "CRITICAL:  Writing to file"  # followed by the file's name


def recorded_second(audio):
    """The peak absolute sample of what the game writes over the next second."""
    before = audio.stat().st_size
    time.sleep(1)
    after = audio.stat().st_size
    assert after > before, "the audio stream is not running"
    with open(audio, "rb") as recording:
        recording.seek(before - before % FRAME_BYTES)
        data = recording.read((after - before + before % FRAME_BYTES) // FRAME_BYTES * FRAME_BYTES)
    samples = array.array("f", data)
    return max((abs(sample) for sample in samples), default=0.0)


def test_speaker_button_mutes_and_unmutes(x_display, start_game, tmp_path):
    audio = Path(tmp_path, "audio.raw")
    with start_game(x_display, environment={"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": str(audio)}) as game:
        window = game.wait_for_window()
        origin = x_display.origin(window)
        button = speaker_area(origin)
        time.sleep(2)
        assert audio.exists() and audio.stat().st_size > 0, "nothing was written to the audio device"
        peak = recorded_second(audio)
        assert peak > 0.01, f"the music is silent (peak {peak})"

        note = x_display.screenshot(button)
        x_display.click(*speaker_point(origin))
        time.sleep(1)
        assert differing_pixels(note, x_display.screenshot(button)) > 0, "the speaker button did not change when clicked"
        peak = recorded_second(audio)
        assert peak == 0.0, f"the output is not silent after muting (peak {peak})"

        x_display.click()
        time.sleep(1)
        assert differing_pixels(note, x_display.screenshot(button)) == 0, "the note did not come back after the second click"
        peak = recorded_second(audio)
        assert peak > 0.01, f"the music did not come back (peak {peak})"
        unexpected = [line for line in game.stderr().splitlines() 
                      if line != DISK_DRIVER_ANNOUNCEMENT and not line.startswith(DISK_DRIVER_FILE)]
        assert not unexpected, f"unexpected output on standard error: {unexpected}"
