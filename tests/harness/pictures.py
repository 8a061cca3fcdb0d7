"""Pictures of the screen and their comparison, pixel for pixel."""

import os
from pathlib import Path

from PIL import Image, ImageChops

from .waiting import Failure

FRAME = 675  # the window's client area and the game's frame, in pixels
# The Blue and Green rooms' backgrounds, as the centre of cell (7, 7) shows them.
BLUE_BACKGROUND = (141, 150, 179)
GREEN_BACKGROUND = (141, 179, 147)
OPEN_CELL = (337, 337)  # the centre of cell (7, 7), open space in both rooms
# The speaker button: 18 x 22 pixels at (8, 8) of the frame, and a point on it.
SPEAKER_BUTTON = (18, 22, 8, 8)
SPEAKER = (17, 19)


def differing_pixels(first, second):
    """How many pixels two pictures of the same size differ in (in any of red, green, blue)."""
    if first.size != second.size:
        raise Failure(f"pictures of {first.size} and {second.size} cannot be compared")
    bands = ImageChops.difference(first.convert("RGB"), second.convert("RGB")).split()
    largest = ImageChops.lighter(ImageChops.lighter(bands[0], bands[1]), bands[2])
    return first.width * first.height - largest.histogram()[0]


def keep(pictures):
    """Saves the named pictures in $E2E_KEEP_DIR (/tmp by default); returns that folder."""
    folder = Path(os.environ.get("E2E_KEEP_DIR", "/tmp"))
    folder.mkdir(parents=True, exist_ok=True)
    for name, picture in pictures.items():
        picture.save(folder / f"{name}.png")
    return folder


def expect_same(expected, seen, what):
    """Fails unless the two pictures are identical; both are kept for a look when they are not."""
    differing = differing_pixels(expected, seen)
    if differing:
        folder = keep({"expected": expected, "seen": seen})
        raise Failure(f"{what} differs from the expected picture in {differing} pixels (kept in {folder})")


def scaled_on_black(frame, factor, corner, screen):
    """The screen of size `screen` as it must show `frame` scaled by the whole `factor`, each
    pixel repeated, its top-left corner at `corner`, on black."""
    picture = Image.new("RGB", screen)
    picture.paste(frame.resize((frame.width * factor, frame.height * factor), Image.Resampling.NEAREST), corner)
    return picture


def shrunk_on_black(frame, size, screen):
    """The screen as it must show `frame` shrunk to size x size and centred on black: the pixel
    at offset (i, j) from the picture's corner shows the frame pixel that the game's sampling
    picks at that pixel's centre, floor((i + 1/2) * 675 / size), computed exactly."""
    source = frame.convert("RGB").load()
    shrunk = Image.new("RGB", (size, size))
    target = shrunk.load()
    picked = [(2 * i + 1) * FRAME // (2 * size) for i in range(size)]
    for j in range(size):
        for i in range(size):
            target[i, j] = source[picked[i], picked[j]]
    picture = Image.new("RGB", screen)
    picture.paste(shrunk, ((screen[0] - size) // 2, (screen[1] - size) // 2))
    return picture


def speaker_area(origin, factor=1):
    """The speaker button's area (width, height, left, top) on the screen for a frame shown at
    `origin`, scaled by `factor`."""
    width, height, left, top = SPEAKER_BUTTON
    return (width * factor, height * factor, origin[0] + left * factor, origin[1] + top * factor)


def speaker_point(origin, factor=1):
    return (origin[0] + SPEAKER[0] * factor, origin[1] + SPEAKER[1] * factor)

