"""The committed replays under Wine: the Windows game's --check ends each run where the Linux
game's did (the same steps, room, position and state hash), and the walk into the Green room,
played in the Windows game's window, ends on exactly the frame the Linux game's --check draws for
it, with no area around the player left out."""

import time

import pytest
from PIL import Image

from harness import GREEN_BACKGROUND
from harness.game import environment_for
from harness.pictures import expect_same
from harness.replays import RunEnd, check_replay, committed_replay, committed_replays, run_check

STEPS_PER_SECOND = 60


@pytest.mark.parametrize("replay", committed_replays(), ids=lambda path: path.stem)
def test_check_ends_where_the_linux_game_does(wine, windows_build, replay):
    done = run_check(windows_build / "druvel.exe", wine.windows_path(replay), launcher=("wine",),
                     environment=environment_for({**wine.env, "DISPLAY": None}))
    assert done.returncode == 0, f"--check under Wine failed with status {done.returncode}: {done.stderr}"
    assert RunEnd.printed(done.stdout) == RunEnd.printed(replay.with_suffix(".end").read_text()), done.stdout


def test_the_green_room_replay_ends_on_the_linux_games_frame(wine, x_display, windows_build, tools, tmp_path,
                                                             report):
    replay = committed_replay("green_room")
    expected = tmp_path / "last.png"
    end = check_replay(tools, replay, last_frame=expected)
    with wine.game(windows_build / "druvel.exe", x_display, ["--replay", wine.windows_path(replay)],
                   work_dir=tmp_path, environment={"SDL_AUDIODRIVER": "dummy"}) as game:
        window = game.wait_for_blue_room(60)
        shown = time.monotonic()
        game.wait_for_pixel(game.open_cell(window), GREEN_BACKGROUND, 60)
        # The run takes its steps at the real pace from the first frame; then it stands still.
        time.sleep(max(0.0, shown + end.steps / STEPS_PER_SECOND + 1.5 - time.monotonic()))
        expect_same(Image.open(expected).convert("RGB"), game.frame(window),
                    "the Windows game's last frame of the green_room replay against the Linux game's")
        report("green_room replayed under Wine: the Linux game's last frame, pixel for pixel")
        game.close_untimed(window)
