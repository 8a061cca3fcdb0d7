"""The end-to-end harness: the real game in a real window system, driven with real input.

Every piece that starts something is a context manager that stops it again: the displays
(Xvfb, Xorg with its dummy driver, openbox on them, sway with its Xwayland), the sound a player
meets (none, PulseAudio, PipeWire, SDL's dummy driver), a game controller, the game itself, a Wine
prefix for the Windows game and the busy processes of `load`. The close tools and the controller's
server stay compiled programs built by CMake; `Tools` finds them through the DRUVEL_* variables
that CTest sets.
"""

from .controller import Controller
from .game import Closed, Game
from .load import load
from .pictures import BLUE_BACKGROUND, GREEN_BACKGROUND, differing_pixels, expect_same, scaled_on_black
from .sound import SOUND_KINDS, Sound
from .sway import Sway, Xwayland
from .tools import Tools
from .waiting import Failure, exit_status, wait_until
from .wine import WinePrefix
from .x11 import Openbox, Xorg, Xvfb, x_server

__all__ = [
    "BLUE_BACKGROUND", "GREEN_BACKGROUND", "SOUND_KINDS", "Controller", "Failure", "Game", "Openbox",
    "Closed", "Sound", "Sway", "Tools", "WinePrefix", "Xwayland", "Xorg", "Xvfb", "differing_pixels",
    "exit_status", "expect_same", "load", "scaled_on_black", "wait_until", "x_server",
]
