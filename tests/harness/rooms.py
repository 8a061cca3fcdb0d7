"""The reference pictures the tests compare with: the Linux game's Blue room after start, and its
Green room after holding D walked the player into it, both as its 675 x 675 window shows them."""

import time

from .game import Game
from .pictures import GREEN_BACKGROUND, expect_same


def blue_room(program, display, work_dir):
    """The Blue room once the first frames are up; the game is then closed and must end with
    status 0."""
    with Game(program, display, environment={"SDL_AUDIODRIVER": "dummy"}, work_dir=work_dir) as game:
        window = game.wait_for_blue_room(30)
        time.sleep(1)
        picture = game.frame(window)
        game.close_untimed(window)
    return picture


def green_room(program, display, work_dir):
    """The Green room: D held until the open cell shows the Green room's background, then let
    go, and a moment for the player to come to rest."""
    with Game(program, display, environment={"SDL_AUDIODRIVER": "dummy"}, work_dir=work_dir) as game:
        window = game.wait_for_blue_room(30)
        display.focus(window)
        with display.hold("d"):
            game.wait_for_pixel(game.open_cell(window), GREEN_BACKGROUND, 20)
        time.sleep(1.5)
        picture = game.frame(window)
        game.close_untimed(window)
    return picture


def expect_blue_room(game, window, reference, name):
    """Requires the window to show the reference exactly, after a second for the frames to
    settle; `name` says which game it is."""
    time.sleep(1)
    expect_same(reference, game.frame(window), f"the Blue room of the {name} game")
    print(f"Blue room of the {name} game: identical to the reference, pixel for pixel")
