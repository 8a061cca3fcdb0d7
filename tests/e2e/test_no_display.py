"""Without a display the game does not run invisibly: within a second it ends with a non-zero
status and says that there is no display to show the window on."""


def test_no_display_is_a_fatal_error(start_game):
    with start_game(None, environment={"SDL_VIDEODRIVER": None, "SDL_AUDIODRIVER": "dummy"}) as game:
        status = game.wait_for_end(1, "a start without a display")
        assert status != 0, "the game ended with status 0 without a display"
        assert "fatal error: there is no display to show the window on" in game.stderr()
