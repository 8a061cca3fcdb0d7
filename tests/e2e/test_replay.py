"""Recording a run and watching it again: the file a played run leaves behind (after a close
request, and after SIGKILL), --check and its last frame against the window the player saw, a
replay played in the window at the real pace with the player's keys ignored until it ends or the
player takes over, recording into a file that runs out of room; and files from outside: a
player's file never written over, hostile replays refused or checked at once."""

import os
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
        # The player sees it without the log: in the window's title.
        title = x_display.run("xdotool", "getwindowname", str(window)).strip()
        assert title.startswith("Druvel - recording stopped: "), title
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


def _fifo(path):
    os.mkfifo(path)
    return path


def hostile(steps, body=b""):
    """A replay of the game's own content whose header claims `steps`, with `body` after it."""
    header = committed_replay("green_room").read_bytes()
    header = header[:41 + header[40]]
    return header[:16] + steps.to_bytes(8, "little") + header[24:] + body


A_DAY = 24 * 60 * 60 * 60


BAD_FILES = [
    ("missing", lambda folder: folder / "missing.druvel-replay", "could not read replay"),
    ("a folder", lambda folder: folder, "could not read replay"),
    ("empty", damaged("green_room", lambda data: b""), "the file is empty"),
    ("a FIFO", lambda folder: _fifo(folder / "fifo.druvel-replay"), "not a regular file"),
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


HOSTILE_CLAIMS = [
    ("2^40 steps in 46 bytes", hostile(1 << 40), "a day of play"),
    ("a step a day away", hostile(A_DAY, bytes([0x80, 0xe8, 0xf8, 0x04, 0x03])), "beyond the 5184000 steps"),
    ("a record count past the limit", hostile(1, bytes([0x01, 0x81, 0x40]) + bytes(8193)), "claims 8193 records"),
]


@pytest.mark.parametrize("kind, data, message", HOSTILE_CLAIMS, ids=[case[0] for case in HOSTILE_CLAIMS])
def test_a_replay_that_claims_what_it_does_not_hold_is_refused_at_once(tools, tmp_path, kind, data, message):
    replay = _written(tmp_path / "hostile.druvel-replay", data)
    done = subprocess.run([tools.need("game"), "--replay", str(replay), "--check"], capture_output=True,
                          text=True, timeout=60, env={"SDL_AUDIODRIVER": "dummy"})
    assert done.returncode == 1, (kind, done)
    assert message in done.stderr, (kind, done.stderr)


def test_a_file_cut_inside_its_last_step_plays_up_to_the_step_before(tools, tmp_path):
    whole = committed_replay("mixed").read_bytes()
    replay = _written(tmp_path / "cut.druvel-replay", whole[:-3])
    done = subprocess.run([tools.need("game"), "--replay", str(replay), "--check"], capture_output=True,
                          text=True, timeout=60, env={"SDL_AUDIODRIVER": "dummy"})
    assert done.returncode == 0, done
    assert f'warning: replay "{replay}": step ' in done.stderr and "it plays up to step" in done.stderr, done.stderr
    assert "steps " in done.stdout


def test_a_players_file_is_never_written_over(tools, tmp_path):
    """--record and --last-frame name only new files: a player's file, or a link to one, is
    refused before anything else happens (no display is needed to see it), and stays as it was."""
    notes = tmp_path / "notes.txt"
    notes.write_text("my notes")
    link = tmp_path / "link.druvel-replay"
    link.symlink_to(notes)
    replay = committed_replay("green_room")
    for command, target in [(["--record", str(notes)], notes), (["--record", str(link)], link),
                            (["--replay", str(replay), "--check", "--last-frame", str(notes)], notes),
                            (["--replay", str(replay), "--check", "--last-frame", str(replay)], replay)]:
        before = target.read_bytes()
        done = subprocess.run([tools.need("game"), *command], capture_output=True, text=True, timeout=60,
                              env={"SDL_AUDIODRIVER": "dummy"})
        assert done.returncode == 1, (command, done)
        assert f'"{target}": a file of that name exists already' in done.stderr, (command, done.stderr)
        assert "name a new file" in done.stderr, done.stderr
        assert "display" not in done.stderr.lower(), done.stderr
        assert target.read_bytes() == before, command
    assert notes.read_text() == "my notes"
    assert sorted(path.name for path in tmp_path.iterdir()) == ["link.druvel-replay", "notes.txt"]


def test_a_recording_without_a_name_goes_to_the_games_data_folder(x_display, start_game, tools, tmp_path):
    data = tmp_path / "data"
    with start_game(x_display, "--record", environment={"SDL_AUDIODRIVER": "dummy",
                                                       "XDG_DATA_HOME": str(data)}) as game:
        window = game.wait_for_blue_room()
        walk_into_green(x_display, game, window)
        game.close(window)
    made = list((data / "Druvel" / "replays").glob("*.druvel-replay"))
    assert len(made) == 1, made
    assert f"Recording to {made[0]}" in game.stdout(), game.stdout()
    assert check_replay(tools, made[0]).room == "Green"


def test_the_player_takes_over_from_a_replay_with_escape(x_display, start_game, tmp_path):
    """A replay that holds D for a day: Escape ends it at once, and the game is the player's."""
    replay = _written(tmp_path / "long.druvel-replay", hostile(A_DAY, bytes([0x00, 3])))
    with start_game(x_display, "--replay", str(replay),
                    environment={"SDL_AUDIODRIVER": "dummy", "DRUVEL_LOG": "info"}) as game:
        window = game.wait_for_blue_room()
        open_cell = game.open_cell(window)
        x_display.focus(window)
        game.wait_for_pixel(open_cell, GREEN_BACKGROUND, 30)  # the replay walks into the Green room
        x_display.tap("Escape")
        time.sleep(1.5)  # the D the replay held is let go: the player comes to rest, the dust settles
        at_rest = game.frame(window)
        time.sleep(0.5)
        assert game.frame(window) == at_rest, "the replay still plays after Escape"
        with x_display.hold("a"):
            time.sleep(0.5)
        assert game.frame(window) != at_rest, "the player's keys did nothing after Escape"
        game.close(window)
    assert "The player took over after" in game.stderr()
