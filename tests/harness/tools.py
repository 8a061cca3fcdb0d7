"""The compiled helpers of the end-to-end tests, found through the variables CTest sets."""

import dataclasses
import os
from pathlib import Path

SOURCE_DIR = Path(__file__).resolve().parents[2]


@dataclasses.dataclass(frozen=True)
class Tools:
    game: str                 # DRUVEL_GAME: the game's executable
    x11_close_request: str    # DRUVEL_X11_CLOSE_REQUEST: WM_DELETE_WINDOW, then the timed wait
    sway_close_request: str   # DRUVEL_SWAY_CLOSE_REQUEST: sway's kill command, then the timed wait
    present_probe: str        # DRUVEL_PRESENT_PROBE: preloaded to count frames or stall a swap
    wayland_pointer: str      # DRUVEL_WAYLAND_POINTER: a virtual pointer for sway
    evdev_gamepad: str        # DRUVEL_EVDEV_GAMEPAD: a game controller served through FUSE
    app_id: str               # DRUVEL_APP_ID: the application id the window carries

    VARIABLES = {
        "game": "DRUVEL_GAME",
        "x11_close_request": "DRUVEL_X11_CLOSE_REQUEST",
        "sway_close_request": "DRUVEL_SWAY_CLOSE_REQUEST",
        "present_probe": "DRUVEL_PRESENT_PROBE",
        "wayland_pointer": "DRUVEL_WAYLAND_POINTER",
        "evdev_gamepad": "DRUVEL_EVDEV_GAMEPAD",
        "app_id": "DRUVEL_APP_ID",
    }

    @classmethod
    def from_environment(cls, environment=os.environ):
        """The tools named by the environment; an unset one is an empty string, and `need`
        fails on it with the variable's name."""
        return cls(**{field: environment.get(name, "") for field, name in cls.VARIABLES.items()})

    def need(self, field):
        value = getattr(self, field)
        if not value:
            raise LookupError(f"{self.VARIABLES[field]} is not set (CTest sets it; see docs/testing.md)")
        return value
