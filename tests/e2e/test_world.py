"""Worlds of the player's own (--world DIR): a changed Blue room is what the window shows, cell for
cell at its known place, and walking into the Green block zooms into a changed Green room; a room
file the game cannot take, or a folder that is none, stops it before any window with the file,
line and column and what is wrong, and status 1; a run recorded in a world checks the same in
that world and is refused in the built-in one."""

import subprocess
import time

import pytest

from harness import BLUE_BACKGROUND, GREEN_BACKGROUND, Failure
from harness.pictures import FRAME
from harness.replays import RunEnd

CELL = 45  # pixels of one cell in the 675-pixel frame
CELLS = "the cells are R O Y G T A C B P M F, space and #"

# The built-in Blue room, with the wall at (13, 10) opened.
OPENED_BLUE = [
    "####### #######|",
    "      #      ##|",
    "#####P#      ##|",
    "#######      ##|",
    "#             #|",
    "#            ##|",
    "#            ##|",
    "#            ##|",
    "#            ##|",
    "#            ##|",
    "#            ##|",
    "#            ##|",
    "#            ##|",
    "#            G#|",
    "###############|",
]


def cell_centre(window_origin, x, y):
    """The screen point at the centre of room cell (x, y); rows count from the bottom."""
    left, top = window_origin
    return (left + x * CELL + CELL // 2, top + FRAME - 1 - (y * CELL + CELL // 2))


def make_world(folder, **rooms):
    folder.mkdir()
    for colour, text in rooms.items():
        (folder / f"{colour}.txt").write_bytes(text if isinstance(text, bytes) else text.encode())
    return folder


def test_a_changed_blue_room_is_the_room_shown(x_display, start_game, tmp_path):
    world = make_world(tmp_path / "opened", blue="\n".join(OPENED_BLUE) + "\n")
    with start_game(x_display, "--world", str(world), environment={"SDL_AUDIODRIVER": "dummy"}) as game:
        window = game.wait_for_blue_room()
        origin = x_display.origin(window)
        # The opened cell shows the room's open space; its neighbour, a wall in both, does not.
        game.wait_for_pixel(cell_centre(origin, 13, 10), BLUE_BACKGROUND, 20)
        wall = x_display.pixel(cell_centre(origin, 14, 10))
        assert wall != BLUE_BACKGROUND, f"the wall at (14, 10) shows open space: {wall}"
        game.frame(window).save(tmp_path / "opened-blue.png")
        game.expect_running()


# The built-in Green room, with the wall at (2, 4) opened: a pocket in the rock below the floor.
OPENED_GREEN = [
    "####### #######",
    "#             #",
    "#             #",
    "#              ",
    "# ##        ###",
    "#M#   ###    ##",
    "###          ##",
    "#            ##",
    "             O#",
    "######   ######",
    "## ###   ######",
    "######   ######",
    "####### #######",
    "#######B#######",
    "###############",
]


def test_walking_into_a_changed_rooms_block_zooms_into_that_room(x_display, start_game, tmp_path):
    world = make_world(tmp_path / "pocket", green="\n".join(OPENED_GREEN))
    with start_game(x_display, "--world", str(world), environment={"SDL_AUDIODRIVER": "dummy"}) as game:
        window = game.wait_for_blue_room()
        x_display.focus(window)
        with x_display.hold("d"):
            game.wait_for_pixel(game.open_cell(window), GREEN_BACKGROUND, 20)
        origin = x_display.origin(window)
        game.wait_for_pixel(cell_centre(origin, 2, 4), GREEN_BACKGROUND, 5)
        rock = x_display.pixel(cell_centre(origin, 1, 4))
        assert rock != GREEN_BACKGROUND, f"the wall at (1, 4) shows open space: {rock}"
        game.frame(window).save(tmp_path / "opened-green.png")
        game.expect_running()


def test_without_a_world_the_cell_is_a_wall(x_display, start_game):
    with start_game(x_display, environment={"SDL_AUDIODRIVER": "dummy"}) as game:
        window = game.wait_for_blue_room()
        seen = x_display.pixel(cell_centre(x_display.origin(window), 13, 10))
        assert seen != BLUE_BACKGROUND, f"the built-in wall at (13, 10) shows open space: {seen}"


def blocked_start():
    lines = list(OPENED_BLUE)
    lines[12] = "# #          ##|"
    return "\n".join(lines)


@pytest.mark.parametrize("name, files, message", [
    ("a wrong character", {"blue": "#######\n#     #\n#     x#"},
     'blue.txt:3:7: "x" is not a cell of a room, ' + CELLS),
    ("not UTF-8", {"teal": b"##\xe9#"},
     "teal.txt:1:3: the byte 0xE9 is not UTF-8 text"),
    ("UTF-16", {"red": "#  #".encode("utf-16")}, "red.txt:1:1: the byte 0xFF is not UTF-8 text"),
    ("the start walled in", {"blue": blocked_start()},
     'blue.txt:13:3: the run starts here, at (2, 2) in the Blue room, so this cell must be open space'),
    ("far too large", {"green": "#" * (64 * 1024 + 1)},
     "green.txt: could not read the room: it is longer than 65536 bytes"),
])
def test_a_bad_room_file_stops_the_game_before_any_window(start_game, tmp_path, name, files, message):
    world = make_world(tmp_path / "bad", **files)
    with start_game(None, "--world", str(world)) as game:
        status = game.wait_for_end(20, f"a world with {name}")
        assert status == 1, f"{name}: status {status}: {game.stderr()}"
        assert f"fatal error: {world}/" + message in game.stderr(), game.stderr()


def test_a_folder_that_is_none_stops_the_game(start_game, tmp_path):
    (tmp_path / "room.txt").write_text("#")
    (tmp_path / "holes").mkdir()
    (tmp_path / "holes" / "blue.txt").mkdir()
    for world, message in [(tmp_path / "nowhere", f'the world folder "{tmp_path / "nowhere"}" does not exist'),
                           (tmp_path / "room.txt", f'the world "{tmp_path / "room.txt"}" is not a folder'),
                           (tmp_path / "holes", f"{tmp_path / 'holes' / 'blue.txt'}: could not read the room: "
                                                "it is a folder")]:
        with start_game(None, "--world", str(world)) as game:
            status = game.wait_for_end(20, f"--world {world}")
            assert status == 1, f"{world}: status {status}: {game.stderr()}"
            assert "fatal error: " + message in game.stderr(), game.stderr()


def check(tools, replay, *world):
    return subprocess.run([str(tools.need("game")), *world, "--replay", str(replay), "--check"],
                          capture_output=True, text=True, timeout=300, stdin=subprocess.DEVNULL)


def test_a_run_recorded_in_a_world_plays_only_in_that_world(x_display, start_game, tools, tmp_path):
    world = make_world(tmp_path / "opened", blue="\n".join(OPENED_BLUE))
    recorded = tmp_path / "opened.druvel-replay"
    with start_game(x_display, "--world", str(world), "--record", str(recorded),
                    environment={"SDL_AUDIODRIVER": "dummy"}) as game:
        window = game.wait_for_blue_room()
        x_display.focus(window)
        with x_display.hold("d"):
            time.sleep(1)
        game.close(window)
    in_world = check(tools, recorded, "--world", str(world))
    if in_world.returncode != 0:
        raise Failure(f"--check in the world failed: {in_world.stderr}")
    assert RunEnd.printed(in_world.stdout).steps > 60, in_world.stdout
    # The same rooms, written otherwise (no margin, "\r\n"), are the same world.
    rewritten = make_world(tmp_path / "rewritten", blue="".join(line[:15] + "\r\n" for line in OPENED_BLUE))
    assert check(tools, recorded, "--world", str(rewritten)).stdout == in_world.stdout
    built_in = check(tools, recorded)
    assert built_in.returncode == 1, built_in.stdout
    assert "other rooms" in built_in.stderr, built_in.stderr
