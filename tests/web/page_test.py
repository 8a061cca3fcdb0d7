#!/usr/bin/python3
"""The web page played in headless Chromium, through the DevTools protocol.

    page_test.py PAGE_DIR BLUE_REFERENCE GREEN_REFERENCE WORK_DIR

PAGE_DIR is the built page (index.html, druvel.js, druvel.wasm); the references are the Linux
game's 675 x 675 pictures of the Blue room after start and of the Green room after the player
walked into it. The page is served on 127.0.0.1 and played with real input events (the
DevTools protocol's mouse and key events, which the page receives as trusted user input):

- loading shows progress, then the cover; a click on it starts the game, whose first frame of the
  Blue room is identical to the Linux game's, pixel for pixel, and the music plays;
- a right arrow held to lift the cover does not reach the game: the player stands still;
- a player who clicks and presses Space every 50 ms from the moment the document is interactive,
  long before loading has ended, gets the same: the game starts once it can, in the Blue room, with
  the music playing; on the first visit and on the second, from the browser's cache;
- a click on the speaker silences the page's audio output, and a second one brings the music back;
- holding the right arrow walks the player into the Green block without scrolling the page, and
  the Green room is the Linux game's (reached there with D);
- the console shows no error;
- a browser without WebGL gets the page's message instead of a blank canvas.

It prints the figures: load times (first load and from the cache), the frame rate over 10 s and
the bytes transferred. Exits non-zero on the first failed check; the pictures of a failed
comparison are kept in WORK_DIR.
"""

import functools
import http.server
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request
import base64
import io

import websocket
from PIL import Image, ImageChops

CANVAS = 675
CELL = 45
BLUE_BACKGROUND = (141, 150, 179)
GREEN_BACKGROUND = (141, 179, 147)
SPEAKER = (17, 19)  # a point on the speaker button, canvas pixels
RIGHT_ARROW = ("ArrowRight", "ArrowRight", 39)  # key, code, Windows key code

# Watches the page from before its own scripts run: frames that drew (animation frames in which
# WebGL drew something), the time of the first one, the page's audio output (every connection to
# an audio context's speakers also feeds an analyser, read by level()), the input event within
# which the audio context was made, and the cover's text at the first click or key.
PROBE = r"""
(() => {
  const probe = window.__probe = { frames: 0, firstFrame: 0, analysers: [], firstInput: 0, coverAtFirstInput: null };
  // Browsers stricter than Chromium let an audio context play only if it was made (or resumed)
  // within the player's input; Chromium lets any context play once the page has had input.
  const PageAudioContext = window.AudioContext;
  window.AudioContext = class extends PageAudioContext {
    constructor(...args) {
      super(...args);
      probe.contextMadeWithin = window.event ? window.event.type : "no input";
    }
  };
  // When the first click or key reached the page, and what the cover said then.
  for (const type of ["mousedown", "keydown"]) {
    window.addEventListener(type, () => {
      const cover = document.getElementById("cover");
      if (probe.firstInput || !cover) return;
      probe.firstInput = performance.now();
      probe.coverAtFirstInput = cover.textContent;
    }, true);
  }
  let drew = false;
  for (const name of ["drawArrays", "drawElements"]) {
    const draw = WebGLRenderingContext.prototype[name];
    WebGLRenderingContext.prototype[name] = function (...args) { drew = true; return draw.apply(this, args); };
  }
  const requestFrame = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => requestFrame((time) => {
    drew = false;
    callback(time);
    if (drew) {
      probe.frames += 1;
      if (!probe.firstFrame) probe.firstFrame = performance.now();
    }
  });
  const connect = AudioNode.prototype.connect;
  AudioNode.prototype.connect = function (target, ...rest) {
    const result = connect.call(this, target, ...rest);
    if (target instanceof AudioDestinationNode) {
      const analyser = this.context.createAnalyser();
      analyser.fftSize = 2048;
      connect.call(this, analyser);
      probe.analysers.push(analyser);
      probe.context = this.context;
    }
    return result;
  };
  // The largest sample magnitude now in the analysers' windows (about 43 ms at 48 kHz).
  probe.level = () => {
    const samples = new Float32Array(2048);
    let peak = 0;
    for (const analyser of probe.analysers) {
      analyser.getFloatTimeDomainData(samples);
      for (const sample of samples) peak = Math.max(peak, Math.abs(sample));
    }
    return peak;
  };
})();
"""


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, format, *args):
        pass


def serve(directory):
    handler = functools.partial(QuietHandler, directory=directory)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


class Browser:
    """Headless Chromium and one page of it, driven through the DevTools protocol."""

    def __init__(self, work_dir, extra_flags=()):
        self.profile = tempfile.mkdtemp(prefix="chromium.", dir=work_dir)
        flags = [
            "--headless=new", "--no-sandbox", "--no-first-run", "--no-default-browser-check",
            "--enable-unsafe-swiftshader", "--force-device-scale-factor=1",
            "--force-color-profile=srgb", "--window-size=1024,1000",
            "--remote-debugging-port=0", "--user-data-dir=" + self.profile, *extra_flags,
        ]
        self.log = open(os.path.join(work_dir, "chromium.log"), "ab")
        self.process = subprocess.Popen(["chromium", *flags, "about:blank"], stdout=self.log, stderr=self.log)
        port_file = os.path.join(self.profile, "DevToolsActivePort")
        for _ in range(300):
            if os.path.exists(port_file) and os.path.getsize(port_file) > 0:
                break
            check(self.process.poll() is None, "Chromium ended at start-up (see chromium.log)")
            time.sleep(0.1)
        else:
            raise Failure("Chromium did not open its DevTools port in 30 s")
        port = open(port_file).read().split()[0]
        targets = json.load(urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list"))
        page = next(t for t in targets if t["type"] == "page")
        self.socket = websocket.create_connection(page["webSocketDebuggerUrl"], timeout=60)
        self.next_id = 0
        self.events = []
        self.errors = []
        self.transferred = {}
        self.watching = False

    def close(self):
        try:
            self.socket.close()
        finally:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
            self.log.close()
            shutil.rmtree(self.profile, ignore_errors=True)

    def _note(self, event):
        method, params = event["method"], event.get("params", {})
        if method == "Runtime.consoleAPICalled" and params["type"] in ("error", "assert"):
            self.errors.append("console." + params["type"] + ": " +
                               " ".join(str(a.get("value", a.get("description", ""))) for a in params["args"]))
        elif method == "Runtime.exceptionThrown":
            details = params["exceptionDetails"]
            self.errors.append("exception: " + details.get("exception", {}).get("description", details["text"]))
        elif method == "Log.entryAdded" and params["entry"]["level"] == "error":
            self.errors.append("log: " + params["entry"]["text"] + " " + params["entry"].get("url", ""))
        elif method == "Network.responseReceived":
            self.transferred.setdefault(params["requestId"], [params["response"]["url"], 0])
        elif method == "Network.loadingFinished" and params["requestId"] in self.transferred:
            self.transferred[params["requestId"]][1] = params["encodedDataLength"]
        self.events.append(event)

    def send(self, method, **params):
        self.next_id += 1
        sent = self.next_id
        self.socket.send(json.dumps({"id": sent, "method": method, "params": params}))
        while True:
            message = json.loads(self.socket.recv())
            if message.get("id") == sent:
                if "error" in message:
                    raise Failure(f"{method}: {message['error']}")
                return message.get("result", {})
            if "method" in message:
                self._note(message)

    def evaluate(self, expression, await_promise=False):
        result = self.send("Runtime.evaluate", expression=expression, returnByValue=True,
                           awaitPromise=await_promise, userGesture=False)
        if "exceptionDetails" in result:
            raise Failure(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def wait_for(self, expression, timeout, what):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            value = self.evaluate(expression)
            if value:
                return value
            time.sleep(0.05)
        raise Failure(f"{what} did not happen within {timeout} s")

    def open(self, url):
        if not self.watching:
            self.send("Page.enable")
            self.send("Runtime.enable")
            self.send("Log.enable")
            self.send("Network.enable")
            self.send("Page.addScriptToEvaluateOnNewDocument", source=PROBE)
            self.watching = True
        self.events.clear()
        self.send("Page.navigate", url=url)
        # The new document is there once its DOM is.
        deadline = time.monotonic() + 30
        while not any(event["method"] == "Page.domContentEventFired" for event in self.events):
            check(time.monotonic() < deadline, f"{url} did not load in 30 s")
            self.socket.settimeout(max(0.1, deadline - time.monotonic()))
            self._note(json.loads(self.socket.recv()))
        self.socket.settimeout(60)

    def canvas_origin(self):
        rect = self.evaluate("(() => { const r = document.getElementById('canvas').getBoundingClientRect();"
                             " return [r.left, r.top, r.width, r.height]; })()")
        check(rect[2:] == [CANVAS, CANVAS], f"the canvas is {rect[2]} x {rect[3]} CSS pixels, not 675 x 675")
        return rect[0], rect[1]

    def screenshot(self, x, y, width, height):
        shot = self.send("Page.captureScreenshot", format="png",
                         clip={"x": x, "y": y, "width": width, "height": height, "scale": 1})
        return Image.open(io.BytesIO(base64.b64decode(shot["data"]))).convert("RGB")

    def canvas_picture(self):
        left, top = self.canvas_origin()
        return self.screenshot(left, top, CANVAS, CANVAS)

    def canvas_pixel(self, x, y):
        left, top = self.canvas_origin()
        return self.screenshot(left + x, top + y, 1, 1).getpixel((0, 0))

    def click(self, x, y):
        for kind in ("mouseMoved", "mousePressed", "mouseReleased"):
            self.send("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left",
                      buttons=1 if kind == "mousePressed" else 0, clickCount=1)

    def key(self, kind, key, code, key_code, repeat=False):
        self.send("Input.dispatchKeyEvent", type=kind, key=key, code=code, windowsVirtualKeyCode=key_code,
                  nativeVirtualKeyCode=key_code, autoRepeat=repeat)

    def press_space(self):
        self.key("keyDown", " ", "Space", 32)
        self.key("keyUp", " ", "Space", 32)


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
    check(ready, f"the cover never asked for input; it says: {cover_text(browser)!r}")
    left, top = browser.canvas_origin()
    pressed = browser.evaluate("performance.now()")
    if held_key:
        browser.key("keyDown", *held_key)
    else:
        browser.click(left + 300, top + 300)
    browser.wait_for("window.__probe.firstFrame > 0", 20, "the first frame")
    first = browser.evaluate("window.__probe.firstFrame")
    return ready, first - pressed, seen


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
            raise Failure(f"the game did not start within 30 s of Space presses and clicks every "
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
    check(cover is not None and cover.startswith(("Loading", "Starting")),
          f"the first input reached the page when the cover said {cover!r}, not while loading")
    return first_frame, first_input, inputs, cover


def compare(picture, reference, name, work_dir):
    """The box around the pixels that differ, or None; on a difference both pictures are kept."""
    box = ImageChops.difference(picture, reference).getbbox()
    if box is not None:
        picture.save(os.path.join(work_dir, f"web-{name}.png"))
        reference.save(os.path.join(work_dir, f"linux-{name}.png"))
    return box


def differing_pixels(picture, reference):
    difference = ImageChops.difference(picture, reference).convert("L").point(lambda v: 255 if v else 0)
    return difference.histogram()[255]


def check_audio_context(browser, what):
    """The page's audio context runs, and was made within the player's click or key."""
    state = browser.evaluate("window.__probe.context ? window.__probe.context.state : 'none'")
    check(state == "running", f"{what}: the page's audio context is {state!r}, not running")
    made = browser.evaluate("window.__probe.contextMadeWithin")
    check(made in ("mousedown", "keydown"), f"{what}: the page's audio context was made within {made!r}, "
                                            "not within the player's input")
    return made


def level_over(browser, seconds):
    peak = 0.0
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        peak = max(peak, browser.evaluate("window.__probe.level()"))
        time.sleep(0.03)
    return peak


def test_page(url, blue_reference, green_reference, work_dir):
    browser = Browser(work_dir)
    try:
        ready, first_frame, seen = load_and_start(browser, url)
        print(f"first load: the cover asks for input {ready:.0f} ms after navigation "
              f"(seen on the cover: {', '.join(sorted(s for s in seen if s))}); "
              f"the first frame {first_frame:.0f} ms after the click")

        # The first frames of the Blue room, once they have settled as the reference's had.
        browser.wait_for("window.__probe.frames > 30", 20, "30 frames")
        time.sleep(1)
        box = compare(browser.canvas_picture(), blue_reference, "blue", work_dir)
        check(box is None, f"the Blue room differs from the Linux game's within {box} (pictures kept in {work_dir})")
        print("Blue room: identical to the Linux game's, pixel for pixel")

        # The music, started by the click, plays; a click on the speaker silences it.
        check_audio_context(browser, "first load")
        before = level_over(browser, 1.0)
        check(before > 0.01, f"the page's audio output is silent before the mute click (peak {before})")
        left, top = browser.canvas_origin()
        browser.click(left + SPEAKER[0], top + SPEAKER[1])
        time.sleep(0.5)
        after = level_over(browser, 1.5)
        check(after == 0.0, f"the page's audio output is not silent after the mute click (peak {after})")
        browser.click(left + SPEAKER[0], top + SPEAKER[1])
        time.sleep(0.5)
        again = level_over(browser, 1.0)
        check(again > 0.01, f"the music did not come back after a second click on the speaker (peak {again})")
        print(f"speaker: the output peaked at {before:.3f} before the click, is silent (0.0) after it, "
              f"and peaks at {again:.3f} after a second click")

        # Frame rate of the plain frame: the player stands in the Blue room.
        frames = browser.evaluate("window.__probe.frames")
        time.sleep(10)
        rate = (browser.evaluate("window.__probe.frames") - frames) / 10
        print(f"frame rate: {rate:.1f} frames per second over 10 s")

        # Holding the right arrow walks the player into the Green block, as D does in the Linux
        # game, and the page does not scroll with it: a listener that runs after the page's own
        # sees the browser's default action turned off.
        browser.evaluate("window.addEventListener('keydown', (event) => {"
                         " window.__probe.arrowScrolls = !event.defaultPrevented; })")
        browser.key("keyDown", *RIGHT_ARROW)
        deadline = time.monotonic() + 20
        while browser.canvas_pixel(7 * CELL + 22, 7 * CELL + 22) != GREEN_BACKGROUND:
            check(time.monotonic() < deadline, "holding the right arrow did not bring the player into the Green room in 20 s")
            time.sleep(0.05)
        browser.key("keyUp", *RIGHT_ARROW)
        check(browser.evaluate("window.__probe.arrowScrolls") is False,
              "the right arrow kept its default action: it would scroll the page")
        time.sleep(1.5)
        green = browser.canvas_picture()
        box = compare(green, green_reference, "green", work_dir)
        if box is not None:
            # Where the player stands after letting go depends on how many update steps D was
            # held, which the two runs cannot share: the pictures may differ around the player
            # alone, within two cells by two.
            width, height = box[2] - box[0], box[3] - box[1]
            check(width <= 2 * CELL and height <= 2 * CELL,
                  f"the Green room differs from the Linux game's within {box}, more than the player's place "
                  f"(pictures kept in {work_dir})")
            print(f"Green room: identical to the Linux game's but for {differing_pixels(green, green_reference)} "
                  f"pixels around the player, within {width} x {height} at {box[:2]}")
        else:
            print("Green room: identical to the Linux game's, pixel for pixel")

        transferred = {}
        for url, size in browser.transferred.values():
            transferred[url] = max(size, transferred.get(url, 0))
        transferred = sorted(transferred.items())
        check(not browser.errors, "the console shows errors:\n  " + "\n  ".join(browser.errors))
        print("console: no errors")
        total = sum(size for _, size in transferred)
        print(f"transferred: {total} bytes (" + ", ".join(f"{u.rsplit('/', 1)[-1] or '/'} {s}" for u, s in transferred) + ")")
    finally:
        browser.close()


def test_eager_player(url, blue_reference, work_dir):
    """Clicks and Space presses from the first moment on, on the first visit and from the cache:
    the game starts as soon as it can, in the Blue room, and its music plays."""
    browser = Browser(work_dir)
    try:
        for visit, space_first in (("first load", True), ("from the cache", False)):
            first_frame, first_input, inputs, cover = load_and_start_eagerly(browser, url, space_first)
            order = "Space, then a click" if space_first else "a click, then Space"
            print(f"eager player, {visit}: {order}, from {first_input:.0f} ms after navigation, when the cover "
                  f"said {cover!r} ({inputs} sent); the first frame {first_frame:.0f} ms after navigation")
            browser.wait_for("window.__probe.frames > 30", 20, "30 frames")
            time.sleep(1)
            name = "blue-eager-" + visit.split()[-1]
            box = compare(browser.canvas_picture(), blue_reference, name, work_dir)
            check(box is None, f"eager player, {visit}: the Blue room differs from the Linux game's within {box} "
                               f"(pictures kept in {work_dir})")
            made = check_audio_context(browser, f"eager player, {visit}")
            level = level_over(browser, 1.0)
            check(level > 0.01, f"eager player, {visit}: the page's audio output is silent (peak {level})")
            print(f"eager player, {visit}: the Blue room is identical to the Linux game's; the audio context, "
                  f"made within a {made}, is running, and the output peaks at {level:.3f}")
        check(not browser.errors, "the console shows errors:\n  " + "\n  ".join(browser.errors))
    finally:
        browser.close()


def test_cached_load(url, blue_reference, work_dir):
    """The second visit, with the files in the browser's cache. The first one starts with the right
    arrow, held: the key that lifts the cover is not the game's, nor are its repeats."""
    browser = Browser(work_dir)
    try:
        load_and_start(browser, url, held_key=RIGHT_ARROW)
        browser.wait_for("window.__probe.frames > 30", 20, "30 frames")
        browser.key("keyDown", *RIGHT_ARROW, repeat=True)
        time.sleep(1)
        box = compare(browser.canvas_picture(), blue_reference, "blue-held-key", work_dir)
        check(box is None, f"with the right arrow that lifted the cover held, the Blue room differs from the "
                           f"Linux game's within {box}: the key reached the game (pictures kept in {work_dir})")
        browser.key("keyUp", *RIGHT_ARROW)
        print("a right arrow held to lift the cover: the player stands still, as in the Linux game's Blue room")
        browser.errors.clear()
        ready, first_frame, _ = load_and_start(browser, url)
        print(f"from the cache: the cover asks for input {ready:.0f} ms after navigation; "
              f"the first frame {first_frame:.0f} ms after the click")
        check(not browser.errors, "the console shows errors:\n  " + "\n  ".join(browser.errors))
    finally:
        browser.close()


def test_without_webgl(url, work_dir):
    browser = Browser(work_dir, ["--disable-webgl"])
    try:
        browser.open(url)
        text = browser.wait_for("(() => { const t = document.getElementById('cover').textContent;"
                                " return t.startsWith('Druvel needs WebGL') ? t : ''; })()", 30,
                                "the message for a browser without WebGL")
        print(f"without WebGL the page says: {text}")
    finally:
        browser.close()


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    page_dir, blue_path, green_path, work_dir = sys.argv[1:]
    blue_reference = Image.open(blue_path).convert("RGB")
    green_reference = Image.open(green_path).convert("RGB")
    server = serve(page_dir)
    url = f"http://127.0.0.1:{server.server_address[1]}/index.html"
    try:
        test_page(url, blue_reference, green_reference, work_dir)
        test_cached_load(url, blue_reference, work_dir)
        test_eager_player(url, blue_reference, work_dir)
        test_without_webgl(url, work_dir)
    except Failure as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        sys.exit(1)
    finally:
        server.shutdown()
    print("browser tests passed")


if __name__ == "__main__":
    main()
