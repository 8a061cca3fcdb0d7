"""Real key presses move the player: holding D walks it along the floor of the Blue room into the
Green block, and the game zooms into the Green room, whose light shade then fills the open space."""

from harness import BLUE_BACKGROUND, GREEN_BACKGROUND


def test_holding_d_walks_into_the_green_room(x_display, start_game):
    with start_game(x_display, environment={"SDL_AUDIODRIVER": "dummy"}) as game:
        window = game.wait_for_window()
        open_cell = game.open_cell(window)
        game.wait_for_pixel(open_cell, BLUE_BACKGROUND, 20)
        x_display.focus(window)
        with x_display.hold("d"):
            game.wait_for_pixel(open_cell, GREEN_BACKGROUND, 20)
        game.expect_running()
        game.expect_quiet()
