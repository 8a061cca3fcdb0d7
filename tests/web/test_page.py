"""The web page played in headless Chromium against the Linux game, with real input events (the
DevTools protocol's mouse and key events, which the page receives as trusted user input) and a
scripted game controller behind the browser's Gamepad API:

- loading shows progress, then the cover; a click on it starts the game, whose first frame of the
  Blue room is identical to the Linux game's, pixel for pixel, and the music plays;
- a right arrow held to lift the cover does not reach the game: the player stands still;
- a player who clicks and presses Space every 50 ms from the moment the document is interactive,
  long before loading has ended, gets the same: the game starts once it can, in the Blue room, with
  the music playing; on the first visit and on the second, from the browser's cache;
- a click on the speaker silences the page's audio output, and a second one brings the music back;
- holding the right arrow walks the player into the Green block without scrolling the page, and
  the Green room is the Linux game's (reached there with D);
- a controller plugged in before the page loads or while playing runs the player into the Green
  room with its d-pad or its left stick as D does; a stick that leans no more than a quarter of the
  way holds no direction; its south button and d-pad up jump; Back mutes and unmutes the music; a
  controller pulled out lets go of what it held;
- a committed replay, named by the page's address or dropped on the canvas (after the player has
  walked away), plays from the start of a run and ends on exactly the frame the Linux game's --check
  draws for it; a dropped file that is no replay is named on the page, and the game goes on;
- the console shows no error;
- a browser without WebGL gets the page's message instead of a blank canvas.

The figures (load times, first load and from the cache, the frame rate over 10 s and the bytes
transferred) are printed at the end of the run. The pictures of a failed comparison are kept in
$E2E_KEEP_DIR/druvel-web.
"""

import base64
import contextlib
import gzip
import json
import math
import os
import time
import urllib.parse
from pathlib import Path

import pytest
from PIL import Image, ImageChops

from harness import GREEN_BACKGROUND, differing_pixels, wait_until
from harness.browser import Browser, Gamepad
from harness.holding import held
from harness.pictures import OPEN_CELL, SPEAKER
from harness.replays import check_replay, committed_replay
from harness.tools import Tools

CELL = 45
RIGHT_ARROW = ("ArrowRight", "ArrowRight", 39)  # key, code, Windows key code


def cover_text(browser):
    return browser.evaluate("document.getElementById('cover').textContent")


# Resolves with the page's clock when the cover asks for input (or gives up after 60 s).
WAIT_FOR_READY = r"""
new Promise((resolve) => {
  const cover = document.getElementById("cover");
  const ready = () => cover.textContent.startsWith("Click");
  if (ready()) return resolve(performance.now());
  new MutationObserver(() => { if (ready()) resolve(performance.now()); })
    .observe(cover, { childList: true, characterData: true, subtree: true });
  setTimeout(() => resolve(0), 60000);
})
"""


def load_and_start(browser, url, held_key=None):
    """Opens the page, waits for the cover, clicks it, or presses held_key (key, code, key code) and
    holds it. Returns (ready ms, first frame ms after the input, the cover's texts seen)."""
    browser.open(url)
    seen = set()
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        text = cover_text(browser) or ""
        seen.add(text.split(" ")[0])
        if text.startswith("Click") or text.startswith("Druvel"):
            break
        time.sleep(0.01)
    ready = browser.evaluate(WAIT_FOR_READY, await_promise=True)
    assert ready, f"the cover never asked for input; it says: {cover_text(browser)!r}"
    left, top = browser.canvas_origin()
    pressed = browser.evaluate("performance.now()")
    if held_key:
        browser.key("keyDown", *held_key)
    else:
        browser.click(left + 300, top + 300)
    browser.wait_for("window.__probe.firstFrame > 0", 20, "the first frame")
    first = browser.evaluate("window.__probe.firstFrame")
    return ready, first - pressed, seen


def settle(browser):
    """Waits for the first frames of the Blue room to settle as the reference's had."""
    browser.wait_for("window.__probe.frames > 30", 20, "30 frames")
    time.sleep(1)


# The eager player's pace: a press of Space and a click on the cover this often.
EAGER_INPUT_PERIOD_S = 0.05


def load_and_start_eagerly(browser, url, space_first):
    """Opens the page and, from the moment its document is interactive until the game draws its
    first frame, presses Space and clicks the cover every 50 ms (or as soon as the page, busy
    loading, takes input again), Space first or the click first. Returns the first frame and the
    first input, in ms after navigation, the rounds of input sent, and what the cover said at the
    first input."""
    browser.open(url)
    left, top = browser.canvas_origin()
    inputs = 0
    began = time.monotonic()
    while not browser.evaluate("window.__probe.firstFrame"):
        if time.monotonic() > began + 30:
            state = browser.evaluate("(() => { const c = document.getElementById('cover');"
                                     " return [getComputedStyle(c).display, c.textContent]; })()")
            pytest.fail(f"the game did not start within 30 s of Space presses and clicks every "
                        f"{EAGER_INPUT_PERIOD_S * 1000:.0f} ms "
                        f"(the cover's display is {state[0]!r}, its text {state[1]!r})")
        if space_first:
            browser.press_space()
        browser.click(left + 300, top + 300)
        if not space_first:
            browser.press_space()
        inputs += 1
        time.sleep(max(0.0, began + inputs * EAGER_INPUT_PERIOD_S - time.monotonic()))
    first_frame, first_input, cover = browser.evaluate(
        "[window.__probe.firstFrame, window.__probe.firstInput, window.__probe.coverAtFirstInput]")
    # Only input that reached the page while it was still loading tests the early start.
    assert cover is not None and cover.startswith(("Loading", "Starting")), \
        f"the first input reached the page when the cover said {cover!r}, not while loading"
    return first_frame, first_input, inputs, cover


def compare(picture, reference, name, kept):
    """The box around the pixels that differ, or None; on a difference both pictures are kept."""
    box = ImageChops.difference(picture, reference).getbbox()
    if box is not None:
        picture.save(kept / f"web-{name}.png")
        reference.save(kept / f"linux-{name}.png")
    return box


def moved_from(browser, reference):
    """The box around the pixels where the canvas now differs from the reference, or None."""
    return ImageChops.difference(browser.canvas_picture(), reference).getbbox()


def expect_blue_room(browser, reference, name, kept, what):
    box = compare(browser.canvas_picture(), reference, name, kept)
    assert box is None, f"{what}, the Blue room differs from the Linux game's within {box} (pictures kept in {kept})"


def check_audio_context(browser, what):
    """The page's audio context runs, and was made within the player's click or key."""
    state = browser.evaluate("window.__probe.context ? window.__probe.context.state : 'none'")
    assert state == "running", f"{what}: the page's audio context is {state!r}, not running"
    made = browser.evaluate("window.__probe.contextMadeWithin")
    assert made in ("mousedown", "keydown"), \
        f"{what}: the page's audio context was made within {made!r}, not within the player's input"
    return made


def level_over(browser, seconds):
    peak = 0.0
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        peak = max(peak, browser.evaluate("window.__probe.level()"))
        time.sleep(0.03)
    return peak


def expect_music_toggled(browser, toggle, what):
    """The music plays; one `toggle()` silences the page's audio output, a second brings it back.
    Returns the peaks before the first and after the second."""
    before = level_over(browser, 1.0)
    assert before > 0.01, f"the page's audio output is silent before the first {what} (peak {before})"
    toggle()
    time.sleep(0.5)
    after = level_over(browser, 1.5)
    assert after == 0.0, f"the page's audio output is not silent after the first {what} (peak {after})"
    toggle()
    time.sleep(0.5)
    again = level_over(browser, 1.0)
    assert again > 0.01, f"the music did not come back after a second {what} (peak {again})"
    return before, again


@contextlib.contextmanager
def holding_key(browser, key):
    browser.key("keyDown", *key)
    try:
        yield
    finally:
        browser.key("keyUp", *key)


def walk_into_the_green_room(browser, holding, what):
    """Holds a direction inside `holding` (a context manager) until the open cell shows the Green
    room's background, then lets go; the player comes to rest, and the canvas is returned."""
    browser.watch(OPEN_CELL)
    with holding:
        wait_until(lambda: browser.drawn_pixel() == GREEN_BACKGROUND, 20,
                   f"{what} did not bring the player into the Green room in 20 s", interval=0.05)
    time.sleep(1.5)
    return browser.canvas_picture()


def expect_green_room(green, reference, kept, name):
    """Requires the Green room to be the Linux game's; returns what was seen, for the figures."""
    box = compare(green, reference, name, kept)
    if box is None:
        return "identical to the Linux game's, pixel for pixel"
    # Where the player stands after letting go depends on how many update steps the direction was
    # held, which the two runs cannot share: the pictures may differ around the player alone,
    # within two cells by two.
    width, height = box[2] - box[0], box[3] - box[1]
    assert width <= 2 * CELL and height <= 2 * CELL, \
        f"the Green room differs from the Linux game's within {box}, more than the player's place " \
        f"(pictures kept in {kept})"
    return (f"identical to the Linux game's but for {differing_pixels(green, reference)} pixels around "
            f"the player, within {width} x {height} at {box[:2]}")


def expect_no_console_errors(browser):
    assert not browser.errors, "the console shows errors:\n  " + "\n  ".join(browser.errors)


def test_page(page_url, references, kept, report):
    with Browser(kept) as browser:
        ready, first_frame, seen = load_and_start(browser, page_url)
        report(f"first load: the cover asks for input {ready:.0f} ms after navigation "
               f"(seen on the cover: {', '.join(sorted(s for s in seen if s))}); "
               f"the first frame {first_frame:.0f} ms after the click")

        settle(browser)
        expect_blue_room(browser, references["blue"], "blue", kept, "after the click on the cover")

        # The music, started by the click, plays; a click on the speaker silences it.
        check_audio_context(browser, "first load")
        left, top = browser.canvas_origin()
        before, again = expect_music_toggled(
            browser, lambda: browser.click(left + SPEAKER[0], top + SPEAKER[1]), "click on the speaker")
        report(f"speaker: the output peaked at {before:.3f} before the click, is silent (0.0) after it, "
               f"and peaks at {again:.3f} after a second click")

        # Frame rate of the plain frame: the player stands in the Blue room.
        frames = browser.evaluate("window.__probe.frames")
        time.sleep(10)
        rate = (browser.evaluate("window.__probe.frames") - frames) / 10
        report(f"frame rate: {rate:.1f} frames per second over 10 s")

        # Holding the right arrow walks the player into the Green block, as D does in the Linux
        # game, and the page does not scroll with it: a listener that runs after the page's own
        # sees the browser's default action turned off.
        browser.evaluate("window.addEventListener('keydown', (event) => {"
                         " window.__probe.arrowScrolls = !event.defaultPrevented; })")
        green = walk_into_the_green_room(browser, holding_key(browser, RIGHT_ARROW), "holding the right arrow")
        assert browser.evaluate("window.__probe.arrowScrolls") is False, \
            "the right arrow kept its default action: it would scroll the page"
        report("Green room after the right arrow: " + expect_green_room(green, references["green"], kept, "green"))

        expect_no_console_errors(browser)
        transferred = browser.transferred_bytes()
        report(f"transferred: {sum(transferred.values())} bytes (" +
               ", ".join(f"{u.rsplit('/', 1)[-1] or '/'} {s}" for u, s in transferred.items()) + ")")


def test_cached_load(page_url, references, kept, report):
    """The second visit, with the files in the browser's cache. The first one starts with the right
    arrow, held: the key that lifts the cover is not the game's, nor are its repeats."""
    with Browser(kept) as browser:
        load_and_start(browser, page_url, held_key=RIGHT_ARROW)
        browser.wait_for("window.__probe.frames > 30", 20, "30 frames")
        browser.key("keyDown", *RIGHT_ARROW, repeat=True)
        time.sleep(1)
        expect_blue_room(browser, references["blue"], "blue-held-key", kept,
                         "with the right arrow that lifted the cover held (the key reached the game)")
        browser.key("keyUp", *RIGHT_ARROW)
        browser.errors.clear()
        ready, first_frame, _ = load_and_start(browser, page_url)
        report(f"from the cache: the cover asks for input {ready:.0f} ms after navigation; "
               f"the first frame {first_frame:.0f} ms after the click")
        expect_no_console_errors(browser)


def test_eager_player(page_url, references, kept, report):
    """Clicks and Space presses from the first moment on, on the first visit and from the cache:
    the game starts as soon as it can, in the Blue room, and its music plays."""
    with Browser(kept) as browser:
        for visit, space_first in (("first load", True), ("from the cache", False)):
            first_frame, first_input, inputs, cover = load_and_start_eagerly(browser, page_url, space_first)
            order = "Space, then a click" if space_first else "a click, then Space"
            report(f"eager player, {visit}: {order}, from {first_input:.0f} ms after navigation, when the cover "
                   f"said {cover!r} ({inputs} sent); the first frame {first_frame:.0f} ms after navigation")
            settle(browser)
            expect_blue_room(browser, references["blue"], "blue-eager-" + visit.split()[-1], kept,
                             f"eager player, {visit}")
            check_audio_context(browser, f"eager player, {visit}")
            level = level_over(browser, 1.0)
            assert level > 0.01, f"eager player, {visit}: the page's audio output is silent (peak {level})"
        expect_no_console_errors(browser)


def test_without_webgl(page_url, kept, report):
    with Browser(kept, ["--disable-webgl"]) as browser:
        browser.open(page_url)
        text = browser.wait_for("(() => { const t = document.getElementById('cover').textContent;"
                                " return t.startsWith('Druvel needs WebGL') ? t : ''; })()", 30,
                                "the message for a browser without WebGL")
        report(f"without WebGL the page says: {text}")


@contextlib.contextmanager
def playing_with_controller(page_url, references, kept, plugged):
    """The page started by a click, with the scripted controller plugged in before the page loads
    ("at load") or once the Blue room shows ("while playing"); gives the browser."""
    with Browser(kept, gamepad="plugged" if plugged == "at load" else "unplugged") as browser:
        load_and_start(browser, page_url)
        settle(browser)
        if plugged == "while playing":
            browser.gamepad.plug()
        else:
            browser.gamepad.expect_read()
        yield browser
        expect_no_console_errors(browser)


# How the controller holds the right direction: the d-pad, or the left stick leaning just past the
# quarter of the way from which it holds a direction.
RIGHT_HOLDS = {
    "d-pad right": lambda pad: pad.holding(Gamepad.DPAD_RIGHT),
    "left stick right": lambda pad: pad.leaning(0.26),
}


@pytest.mark.parametrize("plugged", ["at load", "while playing"])
@pytest.mark.parametrize("hold", RIGHT_HOLDS)
def test_controller_walks_into_the_green_room(page_url, references, kept, report, hold, plugged):
    with playing_with_controller(page_url, references, kept, plugged) as browser:
        green = walk_into_the_green_room(browser, RIGHT_HOLDS[hold](browser.gamepad),
                                         f"holding the controller's {hold} (plugged in {plugged})")
        seen = expect_green_room(green, references["green"], kept, f"green-{hold.replace(' ', '-')}")
        report(f"Green room after the controller's {hold}, plugged in {plugged}: {seen}")


def test_stick_within_its_dead_zone_holds_no_direction(page_url, references, kept):
    with playing_with_controller(page_url, references, kept, "while playing") as browser:
        with browser.gamepad.leaning(0.24):
            time.sleep(1.5)
            expect_blue_room(browser, references["blue"], "blue-stick-dead-zone", kept,
                             "with the left stick leaning 0.24 of the way right (the player moved)")


@pytest.mark.parametrize("button", ["SOUTH", "DPAD_UP"])
def test_controller_button_jumps(page_url, references, kept, button):
    """The player leaves its place upwards and lands where it stood."""
    with playing_with_controller(page_url, references, kept, "while playing") as browser:
        with browser.gamepad.holding(getattr(Gamepad, button)):
            wait_until(lambda: moved_from(browser, references["blue"]), 5,
                       f"the controller's {button} did not make the player leave its place")
        time.sleep(2)
        expect_blue_room(browser, references["blue"], "blue-after-jump", kept,
                         f"after a jump with the controller's {button}")


def test_controller_back_mutes_and_unmutes(page_url, references, kept):
    with playing_with_controller(page_url, references, kept, "while playing") as browser:
        def press_back():
            with browser.gamepad.holding(Gamepad.BACK):
                time.sleep(0.1)

        expect_music_toggled(browser, press_back, "press of the controller's Back")


def test_controller_pulled_out_lets_go(page_url, references, kept):
    """The d-pad held right while the controller is pulled out: the player stops in the Blue room
    instead of running on."""
    with playing_with_controller(page_url, references, kept, "while playing") as browser:
        browser.gamepad.press(Gamepad.DPAD_RIGHT)
        wait_until(lambda: moved_from(browser, references["blue"]), 5,
                   "the controller's d-pad right did not move the player")
        browser.gamepad.unplug()
        time.sleep(1.5)
        stopped = browser.canvas_picture()
        time.sleep(1)
        box = ImageChops.difference(stopped, browser.canvas_picture()).getbbox()
        assert box is None, f"the player still moves within {box} a second after the controller was pulled out"
        assert browser.canvas_pixel(OPEN_CELL) != GREEN_BACKGROUND, \
            "the player ran on into the Green room after the controller was pulled out"


# --- replays --------------------------------------------------------------------------------------

def data_address(path):
    return "data:application/octet-stream;base64," + base64.b64encode(Path(path).read_bytes()).decode()


# Drops a file named `name` on the canvas: the bytes given in base64, or `size` zero bytes.
DROP = r"""
((name, encoded, size) => {
  const bytes = encoded === null ? new Uint8Array(size) : Uint8Array.from(atob(encoded), (c) => c.charCodeAt(0));
  const transfer = new DataTransfer();
  transfer.items.add(new File([bytes], name));
  document.getElementById("stage").dispatchEvent(new DragEvent("drop", { dataTransfer: transfer, bubbles: true }));
})
"""


def drop_file(browser, name, data=None, size=0):
    encoded = None if data is None else base64.b64encode(data).decode()
    browser.evaluate(f"{DROP}({json.dumps(name)}, {json.dumps(encoded)}, {int(size)})")


def drop_replay(browser, path):
    drop_file(browser, Path(path).name, Path(path).read_bytes())


def expect_replay_end(browser, replay, kept, name, tmp_path):
    """Waits for the page to show the frame on which the Linux game's --check ends the replay
    (its last frame, drawn offscreen), pixel for pixel."""
    picture = tmp_path / f"{name}.png"
    end = check_replay(Tools.from_environment(), replay, last_frame=picture)
    expected = Image.open(picture).convert("RGB")
    started = time.monotonic()
    # The run takes its steps at the real pace; a busy machine's slow frames stretch it.
    deadline = started + 3 * end.steps / 60 + 20
    while ImageChops.difference(browser.canvas_picture(), expected).getbbox() is not None:
        if time.monotonic() > deadline:
            box = compare(browser.canvas_picture(), expected, f"replay-{name}", kept)
            pytest.fail(f"the replay {name} did not end on the Linux game's last frame: it differs within "
                        f"{box} (pictures kept in {kept})")
        time.sleep(0.2)
    return time.monotonic() - started


def test_a_replay_named_by_the_address_ends_on_the_linux_games_frame(page_url, site, kept, report, tmp_path):
    replay = committed_replay("green_room")
    site.add("/replays/green_room.druvel-replay", replay.read_bytes())
    with Browser(kept) as browser:
        load_and_start(browser, f"{page_url}?replay=replays/green_room.druvel-replay")
        took = expect_replay_end(browser, replay, kept, "green_room", tmp_path)
        report(f"replay green_room by the address: the Linux game's last frame, pixel for pixel, after {took:.1f} s")
        expect_no_console_errors(browser)


def test_a_replay_dropped_on_the_canvas_plays_from_the_start(page_url, kept, report, tmp_path):
    replay = committed_replay("descent")
    with Browser(kept) as browser:
        load_and_start(browser, page_url)
        settle(browser)
        # The player walks away first: the replay starts a run of its own all the same.
        with holding_key(browser, RIGHT_ARROW):
            time.sleep(1)
        drop_replay(browser, replay)
        took = expect_replay_end(browser, replay, kept, "descent", tmp_path)
        report(f"replay descent dropped on the canvas: the Linux game's last frame, pixel for pixel, after {took:.1f} s")


def test_a_dropped_file_that_is_no_replay_is_named_and_the_game_goes_on(page_url, kept, tmp_path):
    not_a_replay = tmp_path / "notes.txt"
    not_a_replay.write_bytes(b"not a replay")
    with Browser(kept) as browser:
        load_and_start(browser, page_url)
        settle(browser)
        drop_replay(browser, not_a_replay)
        browser.wait_for("!document.getElementById('replay-note').hidden", 10, "the note on the refused replay")
        note = browser.evaluate("document.getElementById('replay-note').textContent")
        assert 'replay "notes.txt" cannot be played' in note and "not a Druvel replay" in note, note
        browser.watch(OPEN_CELL)
        walk_into_the_green_room(browser, holding_key(browser, RIGHT_ARROW), "the right arrow after the refused file")


# --- replays from outside: no file or address stops the page --------------------------------------

# The largest replay the page takes, as it says it.
MAX_REPLAY_BYTES = 4 * 1024 * 1024
MAX_REPLAY_TEXT = "4 MiB"

NOTE = "(() => { const n = document.getElementById('replay-note'); return n.hidden ? '' : n.textContent; })()"


def replay_note(browser, what, timeout=20):
    """The note's text once it shows one."""
    return browser.wait_for(NOTE, timeout, f"the note on {what}")


def replay_header(steps_claimed):
    """A replay's header as this game writes it (taken from a committed replay), claiming
    `steps_claimed` steps."""
    committed = committed_replay("green_room").read_bytes()
    header = bytearray(committed[:41 + committed[40]])
    header[16:24] = steps_claimed.to_bytes(8, "little")
    return header


def replay_with_a_key_on_every_step(size):
    """A replay of this game, `size` bytes long at most, whose every step presses or lets go of D
    (two bytes each: no step between it and the one before, and the key's record)."""
    header = replay_header(0)
    steps = (size - len(header)) // 2
    header[16:24] = steps.to_bytes(8, "little")
    return bytes(header) + bytes([0, 3, 0, 64 + 3]) * (steps // 2) + bytes([0, 3]) * (steps % 2)


def expect_not_stopped(browser, what):
    cover = browser.evaluate("(() => { const c = document.getElementById('cover');"
                             " return c.classList.contains('failed') ? c.textContent : ''; })()")
    assert not cover, f"{what}: the page stopped the game: {cover!r}"


def expect_game_goes_on(browser, references, kept, what):
    """The game runs on and takes the player's keys: the right arrow walks into the Green room."""
    expect_not_stopped(browser, what)
    walk_into_the_green_room(browser, holding_key(browser, RIGHT_ARROW), f"the right arrow after {what}")
    expect_not_stopped(browser, what)


def test_replays_from_other_sites_are_refused(page_url, other_site, kept):
    """?replay= names an address of the page's own site only: another site (another origin), a
    data: or a blob: address is refused by the note, without a request to it, and the game starts
    all the same."""
    base, files = other_site
    files.add("/green_room.druvel-replay", committed_replay("green_room").read_bytes())
    own = page_url.rsplit("/", 1)[0]
    addresses = {
        "another site": f"{base}/green_room.druvel-replay",
        "another site, without its scheme": "//" + base.split("//", 1)[1] + "/green_room.druvel-replay",
        "a data: address": data_address(committed_replay("green_room")),
        "a blob: address": f"blob:{own}/4a3b2c1d-0000-4000-8000-000000000000",
    }
    with Browser(kept) as browser:
        for what, address in addresses.items():
            browser.open(f"{page_url}?replay={urllib.parse.quote(address, safe='')}")
            note = replay_note(browser, f"a replay on {what}")
            assert "cannot be played: the page plays replays from its own site only" in note, f"{what}: {note!r}"
        assert files.requests["/green_room.druvel-replay"] == 0, "the page fetched a replay from another site"
        load_and_start(browser, page_url + "?replay=" + urllib.parse.quote(addresses["another site"], safe=""))
        settle(browser)
        expect_not_stopped(browser, "a replay from another site")


# Counts the bytes the page's scripts read of a body fetched from an address with "endless" in it
# (window.__streamed).
COUNT_READS = r"""
(() => {
  window.__streamed = 0;
  const fetchPage = window.fetch;
  window.fetch = function (resource, ...rest) {
    return fetchPage.call(this, resource, ...rest).then((response) => {
      if (!String(resource).includes("endless")) return response;
      const body = response.body;
      const getReader = body.getReader.bind(body);
      body.getReader = (...options) => {
        const reader = getReader(...options);
        const read = reader.read.bind(reader);
        reader.read = () => read().then((result) => {
          if (result.value) {
            window.__streamed += result.value.length;
            window.__streamedLast = result.value.length;
          }
          return result;
        });
        return reader;
      };
      return response;
    });
  };
})();
"""

# How each too large replay reaches the page.
TOO_LARGE = {
    "named by the address, with its length": "length",
    "named by the address, sent without end and without a length": "endless",
    "dropped on the canvas": "drop",
}


@pytest.mark.parametrize("how", TOO_LARGE)
def test_a_too_large_replay_is_refused_and_the_game_goes_on(page_url, site, references, kept, how):
    """A replay one byte over the size the page takes is refused by the note, with the size: its
    length is checked before it is read, a body of unknown length is read no further than the size,
    and a dropped file is not read at all. The game goes on."""
    kind = TOO_LARGE[how]
    chunk = replay_with_a_key_on_every_step(64 * 1024)
    url = page_url
    if kind == "length":
        site.add("/too-large.druvel-replay", replay_with_a_key_on_every_step(MAX_REPLAY_BYTES) + b"\0")
        url += "?replay=too-large.druvel-replay"
    elif kind == "endless":
        # 256 MiB, as good as endless for the page.
        site.add("/endless.druvel-replay", chunk, length=False, repeat=256 * 1024 * 1024 // len(chunk))
        url += "?replay=endless.druvel-replay"
    with Browser(kept) as browser:
        if kind == "endless":
            browser.before_scripts(COUNT_READS)
        load_and_start(browser, url)
        settle(browser)
        if kind == "drop":
            browser.evaluate("window.__reads = 0; (() => { const read = Blob.prototype.arrayBuffer;"
                             " Blob.prototype.arrayBuffer = function () { window.__reads += 1; return read.call(this); }; })()")
            drop_file(browser, "too-large.druvel-replay", size=MAX_REPLAY_BYTES + 1)
        note = replay_note(browser, "a too large replay")
        assert f"cannot be played: it is larger than the page takes ({MAX_REPLAY_TEXT})" in note, note
        if kind == "endless":
            # The browser hands the body over in pieces of its own size: the page stops at the one
            # that goes past the size it takes.
            read, last = browser.evaluate("[window.__streamed, window.__streamedLast]")
            assert read - last <= MAX_REPLAY_BYTES, f"the page read on to {read} bytes of an endless replay"
            sent = site.sent["/endless.druvel-replay"]
            # The browser's and the connection's buffers take some MiB beyond what the page read.
            assert sent < 64 << 20, f"the site sent {sent} bytes of an endless replay"
        else:
            assert f"{MAX_REPLAY_BYTES + 1} bytes" in note, f"the note does not give the file's size: {note!r}"
        if kind == "drop":
            assert browser.evaluate("window.__reads") == 0, "the page read a dropped file it cannot take"
        expect_game_goes_on(browser, references, kept, f"a too large replay {how}")
        expect_no_console_errors(browser)


def test_the_largest_replay_plays_without_stopping_the_page(page_url, site, kept, report):
    """A replay of just the size the page takes, with D pressed or let go on every step, plays in
    the game's fixed memory, and a second one dropped while it plays does too: the page does not
    stop."""
    replay = replay_with_a_key_on_every_step(MAX_REPLAY_BYTES)
    site.add("/largest.druvel-replay", replay)
    with Browser(kept) as browser:
        load_and_start(browser, page_url + "?replay=largest.druvel-replay")
        settle(browser)
        expect_not_stopped(browser, "the largest replay")
        note = browser.evaluate(NOTE)
        assert not note, f"the largest replay was refused: {note}"
        free = browser.evaluate(LARGEST_FREE_BLOCK)
        # A second one dropped while the first plays: both are in memory as it is handed over. It
        # plays, or it is refused for want of memory; the page goes on.
        drop_file(browser, "largest.druvel-replay", replay)
        frames = browser.evaluate("window.__probe.frames")
        browser.wait_for(f"window.__probe.frames > {frames + 30}", 20, "30 frames after the second replay")
        expect_not_stopped(browser, "a second largest replay")
        second = browser.evaluate(NOTE)
        assert not second or "the page has not enough memory free for its" in second, second
        report(f"largest replay ({len(replay)} bytes, a key on each of {(len(replay) - 41) // 2} steps): plays, "
               f"and {free / 2**20:.1f} MiB of the game's memory stay free in one block; a second one dropped "
               "while it plays: " + ("plays" if not second else "refused for want of memory"))
        expect_no_console_errors(browser)


def future_replay():
    header = replay_header(10)
    header[8:10] = (99).to_bytes(2, "little")  # a version of the format this game does not know
    return bytes(header)


# Replays the game cannot play whole, and what the note says of each: the refusal of one from a
# version of the format this game does not know, and the warning of one cut off inside its last
# step (a crash in the middle of a write), which plays up to the step before.
BAD_BEFORE_THE_START = {
    "an unknown version": (future_replay, 'replay "bad.druvel-replay" cannot be played: ', "replay format 99"),
    "cut off in its last step": (lambda: committed_replay("green_room").read_bytes()[:-1],
                                 'replay "bad.druvel-replay": ', "plays up to"),
}


@pytest.mark.parametrize("bad", BAD_BEFORE_THE_START)
def test_a_bad_replay_before_the_game_is_up_is_named(page_url, site, kept, bad):
    """A replay named by the address arrives long before the game can start: what the game says
    of it is shown all the same, while the cover still waits for the player."""
    make, begins, says = BAD_BEFORE_THE_START[bad]
    site.add("/bad.druvel-replay", make())
    with Browser(kept) as browser:
        browser.open(page_url + "?replay=bad.druvel-replay")
        note = replay_note(browser, f"a replay of {bad}", 60)
        assert note.startswith(begins) and says in note, f"{bad}: the note says {note!r}"
        assert not browser.evaluate("document.getElementById('stage').classList.contains('playing')")
        expect_not_stopped(browser, f"a replay of {bad}")


def test_text_from_a_file_is_shown_as_plain_printable_text(page_url, references, kept):
    """A dropped file's name and the version text it carries are markup and control characters:
    the note shows them as plain text, with no element made of them and no control or
    direction-changing character."""
    name = '<img src="x" id="injected">\u202egpj.\u0007.druvel-replay'
    header = replay_header(10)
    header[24] ^= 1  # recorded with other rooms: the refusal names the version that recorded it
    version = '<b id="bold">9</b>\u202e\x1b[31m\n'.encode()
    header[40] = len(version)
    data = bytes(header[:41]) + version + bytes([2, 3])
    with Browser(kept) as browser:
        load_and_start(browser, page_url)
        settle(browser)
        drop_file(browser, name, data)
        note = replay_note(browser, "a file whose name is markup")
        assert browser.evaluate("document.getElementById('replay-note').children.length") == 0, \
            "the note made elements of the file's text"
        assert browser.evaluate("document.getElementById('injected') === null && document.getElementById('bold') === null")
        assert '<img src="x" id="injected">' in note, f"the note does not show the file's name as it is: {note!r}"
        unprintable = [c for c in note if not c.isprintable()]
        assert not unprintable, f"the note shows unprintable characters {unprintable!r}: {note!r}"
        expect_game_goes_on(browser, references, kept, "a file whose name is markup")


# --- the page on a touch screen -------------------------------------------------------------------

# Screens: CSS width and height, device pixels per CSS pixel.
PHONE_PORTRAIT = (390, 844, 3)
PHONE_LANDSCAPE = (844, 390, 3)
SMALL_PHONE_PORTRAIT = (320, 568, 2)
SMALL_PHONE_LANDSCAPE = (568, 320, 2)
TABLET_PORTRAIT = (820, 1180, 2)
TABLET_LANDSCAPE = (1180, 820, 2)

TOUCH_CONTROLS = ("Run left", "Run right", "Jump")

# What the page's layout holds at each moment: nothing scrolls or is zoomed, the whole canvas and
# every touch control are on the screen, and no control lies over the canvas.
LAYOUT = r"""
(() => {
  const root = document.scrollingElement;
  return {
    scroll: [window.scrollX, window.scrollY, root.scrollLeft, root.scrollTop],
    overflow: [root.scrollWidth - root.clientWidth, root.scrollHeight - root.clientHeight],
    zoom: window.visualViewport ? window.visualViewport.scale : 1,
    screen: [window.innerWidth, window.innerHeight],
    picture: [document.getElementById("canvas").width, document.getElementById("canvas").height],
  };
})()
"""


def boxes_overlap(a, b):
    return a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and a[1] < b[1] + b[3] and b[1] < a[1] + a[3]


def expect_fitted(browser, screen, what):
    """The page fits the screen: nothing scrolls or zooms, the canvas and the touch controls are
    on the screen, apart from each other, and the canvas shows the game's 675 x 675 picture as
    large as fits (no less than half the screen's shorter side). Returns the canvas's box."""
    layout = browser.evaluate(LAYOUT)
    width, height = screen[0], screen[1]
    assert layout["screen"] == [width, height], f"{what}: the page is laid out {layout['screen']}, not {width} x {height}"
    assert layout["scroll"] == [0, 0, 0, 0], f"{what}: the page has scrolled: {layout['scroll']}"
    assert layout["overflow"][0] <= 0 and layout["overflow"][1] <= 0, \
        f"{what}: the page is {layout['overflow']} CSS pixels larger than the screen and could scroll"
    assert layout["zoom"] == 1, f"{what}: the page is zoomed {layout['zoom']} times"
    assert layout["picture"] == [FRAME_PIXELS, FRAME_PIXELS], f"{what}: the canvas holds {layout['picture']}"
    canvas = browser.canvas_box()
    on_screen = lambda box: box[0] >= 0 and box[1] >= 0 and box[0] + box[2] <= width and box[1] + box[3] <= height
    assert on_screen(canvas), f"{what}: the canvas {canvas} is not all on the {width} x {height} screen"
    assert canvas[2] == canvas[3] and canvas[2] >= min(width, height) / 2, f"{what}: the canvas is {canvas}"
    controls = TOUCH_CONTROLS + (("Full screen",) if browser.evaluate("document.fullscreenEnabled") else ())
    for name in controls:
        box = browser.control(name)
        assert on_screen(box), f"{what}: {name} {box} is not all on the screen"
        assert not boxes_overlap(box, canvas), f"{what}: {name} {box} lies over the canvas {canvas}"
        smallest = 26 if name == "Full screen" else 44
        assert box[2] >= smallest and box[3] >= smallest, f"{what}: {name} is {box[2]} x {box[3]}, too small"
    # No selection, long-press menu or page gesture where the thumbs rest.
    for name in TOUCH_CONTROLS:
        style = browser.evaluate(f"(() => {{ const s = getComputedStyle(document.querySelector('[aria-label=\"{name}\"]'));"
                                 " return [s.userSelect, s.touchAction]; })()")
        assert style == ["none", "none"], f"{what}: {name}'s selection and gestures are {style}"
    return canvas


FRAME_PIXELS = 675


def shown_picture(browser, box, scale):
    """The box (left, top, width, height in CSS pixels, on whole device pixels) as the screen shows
    it, in device pixels: a screenshot from whole CSS pixels around it, cut to it."""
    left, top = math.floor(box[0]) - 1, math.floor(box[1]) - 1
    around = browser.screenshot(left, top, math.ceil(box[2]) + 3, math.ceil(box[3]) + 3)
    assert around.width == (math.ceil(box[2]) + 3) * scale, f"a screenshot of {around.size} at {scale} device pixels"
    x, y = round((box[0] - left) * scale), round((box[1] - top) * scale)
    return around.crop((x, y, x + round(box[2] * scale), y + round(box[3] * scale)))


def touch_start(browser, page_url, screen):
    """Opens the page on the touch screen, waits for its cover to ask for a tap, taps it and waits
    for the game's first frames."""
    browser.emulate(*screen)
    browser.open(page_url)
    browser.wait_for("document.getElementById('cover').textContent === 'Tap to play'", 60,
                     "the cover asking for a tap")
    left, top, width, height = browser.canvas_box()
    browser.tap(left + width / 2, top + height / 2)
    browser.wait_for("window.__probe.frames > 30", 20, "30 frames after the tap")
    time.sleep(1)


def expect_picture(browser, reference, name, kept, what):
    picture = browser.drawn_frame()
    box = compare(picture, reference, name, kept)
    assert box is None, f"{what}: the game's picture differs from the Linux game's within {box} (kept in {kept})"


def holding_touch(browser, fingers):
    """Holds fingers {id: (x, y)} on the screen inside the `with`, then lifts them."""
    return held(lambda: browser.touch("touchStart", fingers), lambda: browser.touch("touchEnd", {}))


def walk_by_touch_into_the_green_room(browser, fingers, what):
    """Holds the fingers until the open cell shows the Green room, lifts them, and returns the
    game's picture once the player rests."""
    browser.watch(OPEN_CELL)
    with holding_touch(browser, fingers):
        wait_until(lambda: browser.drawn_pixel() == GREEN_BACKGROUND, 20,
                   f"{what} did not bring the player into the Green room in 20 s", interval=0.05)
    time.sleep(1.5)
    return browser.drawn_frame()


@pytest.mark.parametrize("screen", [PHONE_PORTRAIT, PHONE_LANDSCAPE, SMALL_PHONE_PORTRAIT, SMALL_PHONE_LANDSCAPE,
                                    TABLET_PORTRAIT, TABLET_LANDSCAPE],
                         ids=["phone portrait", "phone landscape", "small phone portrait", "small phone landscape",
                              "tablet portrait", "tablet landscape"])
def test_the_page_fits_a_touch_screen(page_url, references, kept, report, screen):
    """On phones and tablets the page fits the screen with its touch controls and the game's own
    picture exact; on a tablet, shown at a whole multiple of its size, each pixel a block of
    device pixels; and a double tap zooms nothing."""
    with Browser(kept) as browser:
        touch_start(browser, page_url, screen)
        what = f"{screen[0]} x {screen[1]}"
        canvas = expect_fitted(browser, screen, what)
        expect_picture(browser, references["blue"], f"blue-{screen[0]}x{screen[1]}", kept, what)
        name = f"page-{screen[0]}x{screen[1]}"
        browser.screenshot(0, 0, screen[0], screen[1]).save(kept / f"{name}.png")
        if screen in (TABLET_PORTRAIT, TABLET_LANDSCAPE):
            scale = canvas[2] / FRAME_PIXELS
            assert scale == int(scale), f"{what}: the game is shown {scale} times its size, not a whole multiple"
            shown = shown_picture(browser, canvas, screen[2])
            expected = references["blue"].resize(shown.size, Image.Resampling.NEAREST)
            box = compare(shown, expected, f"shown-{name}", kept)
            assert box is None, f"{what}: the game as shown is not its picture scaled by whole pixels ({box})"
        # A double tap beside the game zooms nothing.
        left, top, width, height = canvas
        for _ in range(2):
            browser.tap(screen[0] / 2, max(2, top / 2) if top > 4 else min(screen[1] - 2, top + height + 2))
            time.sleep(0.05)
        time.sleep(0.5)
        expect_fitted(browser, screen, f"{what}, after a double tap")
        report(f"touch screen {what}: the game shown {canvas[2]:.0f} x {canvas[3]:.0f} at ({left:.0f}, {top:.0f})")
        expect_no_console_errors(browser)


def test_touch_runs_left_then_slides_right_into_the_green_room(page_url, references, kept, report):
    """On a phone in portrait, a thumb on Run left moves the player left; sliding it to Run right
    without lifting it runs the player into the Green room, which is the Linux game's, reached
    there with D."""
    with Browser(kept) as browser:
        touch_start(browser, page_url, PHONE_PORTRAIT)
        start = browser.drawn_frame()
        with holding_touch(browser, {1: browser.centre("Run left")}):
            wait_until(lambda: ImageChops.difference(browser.drawn_frame(), start).getbbox(), 5,
                       "holding Run left did not move the player")
            moved = ImageChops.difference(browser.drawn_frame(), start).getbbox()
            browser.watch(OPEN_CELL)
            browser.touch("touchMove", {1: browser.centre("Run right")})
            wait_until(lambda: browser.drawn_pixel() == GREEN_BACKGROUND, 20,
                       "sliding the thumb to Run right did not bring the player into the Green room in 20 s",
                       interval=0.05)
        assert moved[0] < 300, f"Run left moved the player within {moved}, not to the left"
        time.sleep(1.5)
        green = browser.drawn_frame()
        report("Green room after Run left, slid to Run right: " +
               expect_green_room(green, references["green"], kept, "green-touch"))
        expect_fitted(browser, PHONE_PORTRAIT, "after the run")
        expect_no_console_errors(browser)


def test_holding_run_right_walks_into_the_green_room_as_d_does(page_url, references, kept, report):
    with Browser(kept) as browser:
        touch_start(browser, page_url, PHONE_LANDSCAPE)
        green = walk_by_touch_into_the_green_room(browser, {1: browser.centre("Run right")}, "holding Run right")
        report("Green room after holding Run right: " +
               expect_green_room(green, references["green"], kept, "green-run-right"))


def test_two_fingers_run_and_jump_together(page_url, kept):
    """One thumb holds Run right, the other presses Jump: the player rises while it runs on."""
    with Browser(kept) as browser:
        touch_start(browser, page_url, PHONE_PORTRAIT)
        run, jump = browser.centre("Run right"), browser.centre("Jump")
        browser.track("standing")
        time.sleep(0.3)
        with holding_touch(browser, {1: run}):
            browser.track("running")
            time.sleep(0.4)
            browser.track("running and jumping")
            browser.touch("touchStart", {1: run, 2: jump})
            time.sleep(0.4)
        # Only the frames of the Blue room: the player's places, where it stood and where it is.
        boxes = [(phase, box) for phase, box in browser.tracked() if box and box[2] - box[0] < 300]
        running = [box for phase, box in boxes if phase == "running"]
        jumping = [box for phase, box in boxes if phase == "running and jumping"]
        assert running and jumping, f"the player did not move: {boxes}"
        top_running = min(box[1] for box in running)
        top_jumping = min(box[1] for box in jumping)
        right_running = max(box[2] for box in running)
        right_jumping = max(box[2] for box in jumping)
        assert top_jumping < top_running - 20, \
            f"the player did not rise with Jump held beside Run right (top {top_jumping}, running {top_running})"
        assert right_jumping > right_running + 10, \
            f"the player stopped running as Jump was pressed (right edge {right_jumping}, before {right_running})"


def test_a_rotation_keeps_the_game_playing_and_fitted(page_url, references, kept):
    """The phone turns from portrait to landscape and back while the game plays: it stays fitted
    and keeps taking the touch controls."""
    with Browser(kept) as browser:
        touch_start(browser, page_url, PHONE_PORTRAIT)
        expect_fitted(browser, PHONE_PORTRAIT, "portrait")
        browser.emulate(*PHONE_LANDSCAPE)
        time.sleep(0.5)
        frames = browser.evaluate("window.__probe.frames")
        expect_fitted(browser, PHONE_LANDSCAPE, "turned to landscape")
        expect_picture(browser, references["blue"], "blue-turned", kept, "turned to landscape")
        browser.screenshot(0, 0, *PHONE_LANDSCAPE[:2]).save(kept / "page-turned.png")
        browser.emulate(*PHONE_PORTRAIT)
        time.sleep(0.5)
        expect_fitted(browser, PHONE_PORTRAIT, "turned back to portrait")
        assert browser.evaluate("window.__probe.frames") > frames + 10, "the game stopped drawing as the phone turned"
        green = walk_by_touch_into_the_green_room(browser, {1: browser.centre("Run right")},
                                                  "holding Run right after the turns")
        expect_green_room(green, references["green"], kept, "green-turned")
        expect_fitted(browser, PHONE_PORTRAIT, "after the run")


def test_a_tap_on_the_speaker_mutes_and_unmutes(page_url, kept):
    with Browser(kept) as browser:
        touch_start(browser, page_url, PHONE_PORTRAIT)
        left, top, width, height = browser.canvas_box()
        scale = width / FRAME_PIXELS
        expect_music_toggled(browser, lambda: browser.tap(left + SPEAKER[0] * scale, top + SPEAKER[1] * scale),
                             "tap on the speaker")


def test_the_page_is_small():
    """What a phone downloads: the page's files, compressed as a web server sends them."""
    page = Path(os.environ["DRUVEL_WEB_PAGE"])
    compressed = sum(len(gzip.compress(file.read_bytes(), 9)) for file in page.iterdir() if file.is_file())
    assert compressed < 1_000_000, f"the page's files take {compressed} bytes compressed, 1 MB or more"


# How much of the game's memory a test leaves free, and what is refused then: the page's copy of
# the replay does not fit, or it fits and the game's own does not.
STARVED = {
    "the page's copy does not fit": (2 << 20, "the page has not enough memory free for its"),
    "the game's own copy does not fit": (5 << 20, "the page has not enough memory free for its"),
}

# The largest block of the game's memory that is free, in bytes (to 4 KiB), as a JavaScript function.
LARGEST = r"""() => {
  let low = 0, high = 1 << 30;
  while (high - low > 4096) {
    const middle = Math.floor((low + high) / 2);
    const at = Module._malloc(middle);
    if (at) { Module._free(at); low = middle; } else { high = middle; }
  }
  return low;
}"""
LARGEST_FREE_BLOCK = f"({LARGEST})()"

# Takes all of the game's memory but one block of `free` bytes (and crumbs under 4 KiB), in one
# go, between two frames; gives the largest block left.
TAKE_MEMORY = r"""
((free) => {
  const largest = """ + LARGEST + r""";
  window.__taken = window.__taken || [];
  const kept = Module._malloc(free);
  for (let size = largest(); size >= 4096; size = largest()) window.__taken.push(Module._malloc(size));
  Module._free(kept);
  return largest();
})
"""


@pytest.mark.parametrize("starved", STARVED)
def test_a_replay_the_memory_cannot_take_is_refused(page_url, references, kept, starved):
    """With the game's memory nearly all taken, a 3 MiB replay is refused by the note, and the game
    goes on once the memory is given back."""
    free, message = STARVED[starved]
    replay = replay_with_a_key_on_every_step(3 << 20)
    with Browser(kept) as browser:
        load_and_start(browser, page_url)
        settle(browser)
        left = browser.evaluate(f"{TAKE_MEMORY}({free})")
        assert free - 65536 <= left <= free + 65536, f"the test could not take the memory: {left} bytes stay free"
        drop_file(browser, "large.druvel-replay", replay)
        note = replay_note(browser, "a replay the memory cannot take")
        assert f'replay "large.druvel-replay" cannot be played: {message} {len(replay)} bytes' in note, note
        expect_not_stopped(browser, starved)
        browser.evaluate("window.__taken.forEach((at) => Module._free(at)); window.__taken = []")
        expect_game_goes_on(browser, references, kept, f"a replay refused as {starved}")
