"""Recording a run and watching it again: the file a played run leaves behind (after a close
request, and after SIGKILL), --check and its last frame against the window the player saw, a
replay played in the window at the real pace with the player's keys ignored until it ends, and
recording into a file that runs out of room."""

import resource
import signal
import subprocess
import time

import pytest
from PIL import Image

from harness import GREEN_BACKGROUND, BLUE_BACKGROUND, Failure
from harness.pictures import expect_same
from harness.replays import check_replay, committed_replay, steps_so_far

STEPS_PER_SECOND = 60


def walk_into_green(display, game, window):
    open_cell = game.open_cell(window)
    display.focus(window)
    with display.hold("d"):
        game.wait_for_pixel(open_cell, GREEN_BACKGROUND, 20)


def test_a_closed_recording_replays_to_the_frame_the_player_saw(x_display, start_game, tools, tmp_path):
    recorded = tmp_path / "walk.druvel-replay"
    with start_game(x_display, "--record", str(recorded), environment={"SDL_AUDIODRIVER": "dummy"}) as game:
        window = game.wait_for_blue_room()
        walk_into_green(x_display, game, window)
        time.sleep(1.5)  # the player comes to rest and the dust settles
        seen = game.frame(window)
        before_close = steps_so_far(recorded)
        game.close(window)
    picture = tmp_path / "last.png"
    end = check_replay(tools, recorded, last_frame=picture)
    assert end.room == "Green"
    expect_same(seen, Image.open(picture).convert("RGB"), "the replay's last frame against the window")
    # Every step up to the close is in the file.
    assert end.steps >= before_close > 0, (end, before_close)


def test_a_killed_recording_holds_all_but_its_last_half_second(x_display, start_game, tools, tmp_path):
    recorded = tmp_path / "killed.druvel-replay"
    with start_game(x_display, "--record", str(recorded), environment={"SDL_AUDIODRIVER": "dummy"}) as game:
        window = game.wait_for_blue_room()
        x_display.focus(window)
        for key in "da" * 5:
            with x_display.hold(key):
                time.sleep(1)
        half_a_second_before = steps_so_far(recorded)
        time.sleep(0.5)
        game.process.send_signal(signal.SIGKILL)
        game.wait_for_end(what="SIGKILL")
    end = check_replay(tools, recorded)
    assert end.steps >= half_a_second_before >= 10 * STEPS_PER_SECOND / 2, (end, half_a_second_before)


def test_a_replay_plays_in_the_window_and_then_hands_over(x_display, start_game, tools, tmp_path):
    replay = committed_replay("green_room")
    expected = tmp_path / "expected.png"
    end = check_replay(tools, replay, last_frame=expected)
    with start_game(x_display, "--replay", str(replay), environment={"SDL_AUDIODRIVER": "dummy"}) as game:
        window = game.wait_for_blue_room()
        shown = time.monotonic()
        open_cell = game.open_cell(window)
        x_display.focus(window)
        # The player's keys are ignored while the replay plays: it walks right all the same.
        with x_display.hold("a"):
            game.wait_for_pixel(open_cell, GREEN_BACKGROUND, 30)
        time.sleep(max(0.0, shown + end.steps / STEPS_PER_SECOND + 1 - time.monotonic()))
        expect_same(Image.open(expected).convert("RGB"), game.frame(window), "the replayed window against --check")
        # Then the game is the player's.
        before = game.frame(window)
        with x_display.hold("a"):
            time.sleep(0.5)
        assert before != game.frame(window), "the player's keys did nothing after the replay ended"
        game.close(window)


def test_a_recording_that_runs_out_of_room_stops_and_the_game_plays_on(x_display, start_game, tools, tmp_path):
    recorded = tmp_path / "full.druvel-replay"
    def small_files():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (300, 300))
    with start_game(x_display, "--record", str(recorded), environment={"SDL_AUDIODRIVER": "dummy", "DRUVEL_LOG": "warn"},
                    preexec=small_files) as game:
        window = game.wait_for_blue_room()
        x_display.focus(window)
        for _ in range(40):
            x_display.tap("d")
            x_display.tap("a")
        walk_into_green(x_display, game, window)
        game.expect_running("after the disk filled up")
        game.close(window)
    assert f'Recording to "{recorded}" stopped' in game.stderr()
    assert recorded.stat().st_size <= 300
    check_replay(tools, recorded)


def damaged(name, change):
    """A copy of the committed replay `name` with `change` applied to its bytes."""
    return lambda folder: _written(folder / "damaged.druvel-replay", change(committed_replay(name).read_bytes()))


def _written(path, data):
    path.write_bytes(data)
    return path


BAD_FILES = [
    ("missing", lambda folder: folder / "missing.druvel-replay", "could not read replay"),
    ("a folder", lambda folder: folder, "could not read replay"),
    ("empty", damaged("green_room", lambda data: b""), "the file is empty"),
    ("cut short", damaged("mixed", lambda data: data[:-3]), "cut short"),
    ("not a replay", damaged("green_room", lambda data: b"PK" + data[2:]), "is not a Druvel replay"),
    ("newer format", damaged("green_room", lambda data: data[:8] + b"\x09\x00" + data[10:]), "newer Druvel"),
    ("other rooms", damaged("descent", lambda data: data[:24] + bytes([data[24] ^ 1]) + data[25:]),
     "other rooms or movement"),
]


@pytest.mark.parametrize("kind, make, message", BAD_FILES, ids=[case[0] for case in BAD_FILES])
def test_a_replay_that_cannot_be_played_is_named_and_refused(tools, tmp_path, kind, make, message):
    replay = make(tmp_path)
    for options in ([], ["--check"]):
        done = subprocess.run([tools.need("game"), "--replay", str(replay), *options], capture_output=True,
                              text=True, timeout=60, env={"SDL_AUDIODRIVER": "dummy"})
        assert done.returncode == 1, (kind, options, done)
        assert f'replay "{replay}"' in done.stderr and message in done.stderr, (kind, options, done.stderr)


def test_a_recording_that_cannot_be_made_is_refused_before_the_window_opens(tools, tmp_path):
    target = tmp_path / "no such folder" / "run.druvel-replay"
    done = subprocess.run([tools.need("game"), "--record", str(target)], capture_output=True, text=True,
                          timeout=60, env={"SDL_AUDIODRIVER": "dummy"})
    assert done.returncode == 1, done
    assert f'could not record to "{target}": No such file or directory' in done.stderr, done.stderr
    assert "display" not in done.stderr.lower(), done.stderr
