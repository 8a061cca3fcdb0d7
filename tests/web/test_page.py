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
import json
import time
import urllib.parse
from pathlib import Path

import pytest
from PIL import Image, ImageChops

from harness import GREEN_BACKGROUND, differing_pixels, wait_until
from harness.browser import Browser, Gamepad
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


DROP = r"""
((name, encoded) => {
  const bytes = Uint8Array.from(atob(encoded), (c) => c.charCodeAt(0));
  const transfer = new DataTransfer();
  transfer.items.add(new File([bytes], name));
  document.getElementById("stage").dispatchEvent(new DragEvent("drop", { dataTransfer: transfer, bubbles: true }));
})
"""


def drop_replay(browser, path):
    encoded = base64.b64encode(Path(path).read_bytes()).decode()
    browser.evaluate(f"{DROP}({json.dumps(Path(path).name)}, {json.dumps(encoded)})")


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


def test_a_replay_named_by_the_address_ends_on_the_linux_games_frame(page_url, kept, report, tmp_path):
    replay = committed_replay("green_room")
    with Browser(kept) as browser:
        load_and_start(browser, f"{page_url}?replay={urllib.parse.quote(data_address(replay), safe='')}")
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
