"""The game's web page in headless Chromium, driven through the DevTools protocol: real mouse and
key events (which the page receives as trusted input), screenshots of its canvas, its console and
network, and a scripted game controller that the page meets through the browser's Gamepad API.

The page is watched from before its own scripts run (`PROBE`): the frames that drew, the page's
audio output, the input event within which its audio context was made, and the cover's text at the
first click or key."""

import base64
import contextlib
import functools
import http.server
import io
import json
import os
import shutil
import subprocess
import tempfile
import threading
import time
import urllib.request

import websocket
from PIL import Image

from .pictures import FRAME
from .holding import held
from .waiting import Failure, wait_until

# Watches the page from before its own scripts run: frames that drew (animation frames in which
# WebGL drew something), the time of the first one, the colour such a frame drew at the canvas
# point `watched` (read back from WebGL as the frame ends, before the browser shows it), the page's
# audio output (every connection to an audio context's speakers also feeds an analyser, read by
# level()), the input event within which the audio context was made, and the cover's text at the
# first click or key.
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
  let drew = null;
  for (const name of ["drawArrays", "drawElements"]) {
    const draw = WebGLRenderingContext.prototype[name];
    WebGLRenderingContext.prototype[name] = function (...args) { drew = this; return draw.apply(this, args); };
  }
  probe.watched = null;
  probe.watchedColour = null;
  probe.grab = false;     // set: the next frame that draws is read back whole into probe.grabbed
  probe.grabbed = null;
  // set to { phase }: each frame that draws from then on is compared with the first, and the box
  // around the pixels that differ goes into boxes with the phase it was drawn in
  probe.tracking = null;
  const pixel = new Uint8Array(4);
  const requestFrame = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => requestFrame((time) => {
    drew = null;
    callback(time);
    if (drew) {
      probe.frames += 1;
      if (!probe.firstFrame) probe.firstFrame = performance.now();
      if (probe.watched) {
        const [x, y] = probe.watched;
        drew.readPixels(x, drew.drawingBufferHeight - 1 - y, 1, 1, drew.RGBA, drew.UNSIGNED_BYTE, pixel);
        probe.watchedColour = [pixel[0], pixel[1], pixel[2]];
      }
      if (probe.grab) {
        const width = drew.drawingBufferWidth;
        const height = drew.drawingBufferHeight;
        const pixels = new Uint8Array(width * height * 4);
        drew.readPixels(0, 0, width, height, drew.RGBA, drew.UNSIGNED_BYTE, pixels);
        let text = "";
        for (let at = 0; at < pixels.length; at += 0x8000) {
          text += String.fromCharCode.apply(null, pixels.subarray(at, at + 0x8000));
        }
        probe.grabbed = { width, height, pixels: btoa(text) };
        probe.grab = false;
      }
      if (probe.tracking) {
        const width = drew.drawingBufferWidth;
        const height = drew.drawingBufferHeight;
        const pixels = new Uint8Array(width * height * 4);
        drew.readPixels(0, 0, width, height, drew.RGBA, drew.UNSIGNED_BYTE, pixels);
        const tracking = probe.tracking;
        if (!tracking.first) {
          tracking.first = pixels;
        } else {
          let left = width, top = height, right = -1, bottom = -1;
          for (let row = 0; row < height; row++) {
            for (let column = 0; column < width; column++) {
              const at = (row * width + column) * 4;
              if (pixels[at] !== tracking.first[at] || pixels[at + 1] !== tracking.first[at + 1] ||
                  pixels[at + 2] !== tracking.first[at + 2]) {
                const y = height - 1 - row;
                left = Math.min(left, column); right = Math.max(right, column + 1);
                top = Math.min(top, y); bottom = Math.max(bottom, y + 1);
              }
            }
          }
          tracking.boxes.push({ phase: tracking.phase, box: right < 0 ? null : [left, top, right, bottom] });
        }
      }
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

# A game controller of the Gamepad API's standard layout (17 buttons, 4 axes), in slot 0 of
# navigator.getGamepads() while plugged in, announced by the gamepadconnected and
# gamepaddisconnected events as a real one is. Every change moves its timestamp on: readers of
# the Gamepad API (SDL's among them) look at a controller's state only when its timestamp moved.
# `reads` counts the calls of navigator.getGamepads(): a game that has the controller open reads
# it every frame. `plugged` says whether it is there from the start, before the page's own scripts
# run.
GAMEPAD = r"""
((plugged) => {
  const state = {
    id: "Scripted controller (STANDARD GAMEPAD)", index: 0, mapping: "standard", connected: plugged,
    timestamp: performance.now(), axes: [0, 0, 0, 0],
    buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })),
  };
  // What the browser hands out: a snapshot of the controller as it is now.
  const snapshot = () => ({ ...state, axes: [...state.axes], buttons: state.buttons.map((b) => ({ ...b })) });
  let reads = 0;
  Object.defineProperty(navigator, "getGamepads", {
    configurable: true,
    value: () => { reads += 1; return [state.connected ? snapshot() : null, null, null, null]; },
  });
  const changed = () => { state.timestamp = Math.max(performance.now(), state.timestamp + 0.001); };
  const announce = (type) => {
    const event = new Event(type);
    Object.defineProperty(event, "gamepad", { value: snapshot() });
    window.dispatchEvent(event);
  };
  window.__gamepad = {
    get reads() { return reads; },
    plug() { state.connected = true; changed(); announce("gamepadconnected"); },
    unplug() { state.connected = false; changed(); announce("gamepaddisconnected"); },
    button(index, pressed) {
      state.buttons[index] = { pressed, touched: pressed, value: pressed ? 1 : 0 };
      changed();
    },
    stick(x, y) { state.axes[0] = x; state.axes[1] = y; changed(); },
  };
})
"""


class Gamepad:
    """The page's scripted controller (`GAMEPAD`), driven through Runtime.evaluate: buttons by
    their index in the standard layout, the left stick from -1 to 1 on each axis. Each change
    returns once the page has read the controller after it, so that no change is lost between two
    frames; a controller the game has not opened is not read, and its changes fail."""

    SOUTH = 0        # A on an Xbox pad, Cross on a PlayStation pad
    BACK = 8         # Back, View, Select or Share
    DPAD_UP = 12
    DPAD_LEFT = 14
    DPAD_RIGHT = 15

    def __init__(self, browser):
        self.browser = browser
        self.stick = (0.0, 0.0)

    def _reads(self):
        return self.browser.evaluate("window.__gamepad.reads")

    def expect_read(self, after=None):
        """Waits (10 s at most) until the page reads the controller: once more than `after`
        reads, or, without it, once more than now."""
        before = self._reads() if after is None else after
        wait_until(lambda: self._reads() > before, 10,
                   "the page did not read the controller within 10 s: the game has not opened it")

    def _change(self, call):
        before = self._reads()
        self.browser.evaluate(f"window.__gamepad.{call}")
        self.expect_read(before)

    def plug(self):
        self._change("plug()")

    def unplug(self):
        self.browser.evaluate("window.__gamepad.unplug()")

    def press(self, button):
        self._change(f"button({int(button)}, true)")

    def release(self, button):
        self._change(f"button({int(button)}, false)")

    def move_stick(self, x, y=0.0):
        """Moves the left stick to (x, y) as a hand does, through the halfway point. SDL's reader
        of the Gamepad API tells of a stick only when it moves, and takes the first position it
        tells of as the stick's resting place: a stick flicked from the centre to its edge between
        two frames of a newly opened controller is not seen until it moves again."""
        for fraction in (0.5, 1.0):
            moved = [start + (end - start) * fraction for start, end in zip(self.stick, (x, y))]
            self._change(f"stick({float(moved[0])}, {float(moved[1])})")
        self.stick = (x, y)

    def holding(self, button):
        """Holds the button down inside the `with`."""
        return held(lambda: self.press(button), lambda: self.release(button))

    def leaning(self, x, y=0.0):
        """Holds the left stick at (x, y) inside the `with`, then lets it spring back to the
        centre."""
        return held(lambda: self.move_stick(x, y), lambda: self.move_stick(0.0))


class Site:
    """Files a test puts on a served site beside its folder's, by path ("/name"), and what the
    site has sent of each: `requests[path]` counts the requests for it and `sent[path]` the body's
    bytes written before the browser stopped reading."""

    def __init__(self):
        self.files = {}
        self.requests = {}
        self.sent = {}

    def add(self, path, body, length=True, repeat=1):
        """Serves `body` at `path`, `repeat` times over, with its Content-Length or without one
        (the body then ends as the connection closes)."""
        self.files[path] = (bytes(body), length, repeat)
        self.requests[path] = 0
        self.sent[path] = 0


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    site = None

    def log_message(self, format, *args):
        pass

    def do_GET(self):
        path = self.path.split("?", 1)[0]
        if self.site is None or path not in self.site.files:
            return super().do_GET()
        body, length, repeat = self.site.files[path]
        self.site.requests[path] += 1
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        if length:
            self.send_header("Content-Length", str(len(body) * repeat))
        else:
            self.close_connection = True
        self.end_headers()
        try:
            for _ in range(repeat):
                self.wfile.write(body)
                self.site.sent[path] += len(body)
        except (BrokenPipeError, ConnectionResetError):
            pass


@contextlib.contextmanager
def served(directory, site=None):
    """Serves the folder on 127.0.0.1 (a free port) inside the `with`, and the files of `site` (a
    `Site`) beside it; gives its base URL."""
    handler = functools.partial(type("Handler", (QuietHandler,), {"site": site}), directory=directory)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    try:
        yield f"http://127.0.0.1:{server.server_address[1]}"
    finally:
        server.shutdown()
        server.server_close()


class Browser:
    """Headless Chromium and one page of it, driven through the DevTools protocol; stopped at the
    end of the `with`. Its log and profile go to `work_dir`. With `gamepad` ("plugged" or
    "unplugged") every document it opens has the scripted controller, `self.gamepad`."""

    def __init__(self, work_dir, extra_flags=(), gamepad=None):
        self.work_dir = work_dir
        self.extra_flags = list(extra_flags)
        self.gamepad_start = gamepad
        self.gamepad = Gamepad(self) if gamepad else None
        self.next_id = 0
        self.events = []
        self.errors = []
        self.transferred = {}
        self.watching = False

    def __enter__(self):
        self.profile = tempfile.mkdtemp(prefix="chromium.", dir=self.work_dir)
        flags = [
            "--headless=new", "--no-sandbox", "--no-first-run", "--no-default-browser-check",
            "--enable-unsafe-swiftshader", "--force-device-scale-factor=1",
            "--force-color-profile=srgb", "--window-size=1280,1024",
            "--remote-debugging-port=0", "--user-data-dir=" + self.profile, *self.extra_flags,
        ]
        self.log = open(os.path.join(self.work_dir, "chromium.log"), "ab")
        self.process = subprocess.Popen(["chromium", *flags, "about:blank"], stdout=self.log, stderr=self.log)
        port_file = os.path.join(self.profile, "DevToolsActivePort")

        def port_written():
            if self.process.poll() is not None:
                raise Failure("Chromium ended at start-up (see chromium.log)")
            return os.path.exists(port_file) and os.path.getsize(port_file) > 0

        wait_until(port_written, 30, "Chromium did not open its DevTools port in 30 s")
        port = open(port_file).read().split()[0]
        targets = json.load(urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list"))
        page = next(t for t in targets if t["type"] == "page")
        self.socket = websocket.create_connection(page["webSocketDebuggerUrl"], timeout=60)
        return self

    def __exit__(self, *exception):
        try:
            self.socket.close()
        finally:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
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
        """The expression's first true value, asked every 50 ms for at most `timeout` seconds."""
        return wait_until(lambda: self.evaluate(expression), timeout,
                          f"{what} did not happen within {timeout} s", interval=0.05)

    def open(self, url):
        """Navigates to the URL and returns once the new document's DOM is there."""
        if not self.watching:
            self.send("Page.enable")
            self.send("Runtime.enable")
            self.send("Log.enable")
            self.send("Network.enable")
            self.send("Page.addScriptToEvaluateOnNewDocument", source=PROBE)
            if self.gamepad_start:
                plugged = "true" if self.gamepad_start == "plugged" else "false"
                self.send("Page.addScriptToEvaluateOnNewDocument", source=f"{GAMEPAD}({plugged});")
            self.watching = True
        self.events.clear()
        self.send("Page.navigate", url=url)
        deadline = time.monotonic() + 30
        while not any(event["method"] == "Page.domContentEventFired" for event in self.events):
            if time.monotonic() >= deadline:
                raise Failure(f"{url} did not load in 30 s")
            self.socket.settimeout(max(0.1, deadline - time.monotonic()))
            self._note(json.loads(self.socket.recv()))
        self.socket.settimeout(60)

    def before_scripts(self, source):
        """Runs `source` in every document opened from now on, before the page's own scripts."""
        self.send("Page.addScriptToEvaluateOnNewDocument", source=source)

    def canvas_origin(self):
        rect = self.evaluate("(() => { const r = document.getElementById('canvas').getBoundingClientRect();"
                             " return [r.left, r.top, r.width, r.height]; })()")
        if rect[2:] != [FRAME, FRAME]:
            raise Failure(f"the canvas is {rect[2]} x {rect[3]} CSS pixels, not {FRAME} x {FRAME}")
        return rect[0], rect[1]

    def screenshot(self, x, y, width, height):
        shot = self.send("Page.captureScreenshot", format="png",
                         clip={"x": x, "y": y, "width": width, "height": height, "scale": 1})
        return Image.open(io.BytesIO(base64.b64decode(shot["data"]))).convert("RGB")

    def canvas_picture(self):
        left, top = self.canvas_origin()
        return self.screenshot(left, top, FRAME, FRAME)

    def canvas_pixel(self, point):
        left, top = self.canvas_origin()
        return self.screenshot(left + point[0], top + point[1], 1, 1).getpixel((0, 0))

    def watch(self, point):
        """Has every frame the game draws from now on read back its colour at the canvas point as
        the frame ends, a screenshot's time earlier than the browser shows it."""
        self.evaluate(f"window.__probe.watched = {list(point)}; window.__probe.watchedColour = null")

    def drawn_pixel(self):
        """The colour (r, g, b) the last frame drew at the watched point; None before one drew."""
        colour = self.evaluate("window.__probe.watchedColour")
        return tuple(colour) if colour else None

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

    def emulate(self, width, height, scale=1, mobile=True):
        """From now on the page is shown on a touch screen of width x height CSS pixels and
        `scale` device pixels per CSS pixel, in portrait or landscape as its sides say; again
        with the sides swapped, the screen turns."""
        orientation = {"type": "landscapePrimary", "angle": 90} if width > height else \
            {"type": "portraitPrimary", "angle": 0}
        self.send("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=scale,
                  mobile=mobile, screenWidth=width, screenHeight=height, screenOrientation=orientation)
        self.send("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)

    def touch(self, kind, points):
        """One touch event: kind touchStart, touchMove, touchEnd or touchCancel; `points`, the
        fingers on the screen after it, {id: (x, y)} in CSS pixels."""
        self.send("Input.dispatchTouchEvent", type=kind,
                  touchPoints=[{"x": x, "y": y, "id": finger} for finger, (x, y) in points.items()])

    def tap(self, x, y):
        self.touch("touchStart", {0: (x, y)})
        self.touch("touchEnd", {})

    def control(self, name, role="button"):
        """The box (left, top, width, height) in CSS pixels of the page's control whose accessible
        name is `name`, as the browser's accessibility tree gives it; fails unless exactly one is
        shown."""
        root = self.send("DOM.getDocument", depth=0)["root"]["nodeId"]
        nodes = [node for node in self.send("Accessibility.queryAXTree", nodeId=root, accessibleName=name,
                                            role=role)["nodes"] if not node.get("ignored")]
        if len(nodes) != 1:
            raise Failure(f"the page shows {len(nodes)} {role}s named {name!r}, not one")
        quad = self.send("DOM.getBoxModel", backendNodeId=nodes[0]["backendDOMNodeId"])["model"]["border"]
        xs, ys = quad[0::2], quad[1::2]
        return min(xs), min(ys), max(xs) - min(xs), max(ys) - min(ys)

    def centre(self, name):
        left, top, width, height = self.control(name)
        return left + width / 2, top + height / 2

    def canvas_box(self):
        """Where the canvas shows, (left, top, width, height) in CSS pixels, whatever its size."""
        return tuple(self.evaluate("(() => { const r = document.getElementById('canvas').getBoundingClientRect();"
                                   " return [r.left, r.top, r.width, r.height]; })()"))

    def drawn_frame(self):
        """The next frame the game draws, read back whole from its WebGL drawing buffer: the
        game's own picture, whatever size the page shows it at."""
        self.evaluate("window.__probe.grabbed = null; window.__probe.grab = true")
        grabbed = self.wait_for("window.__probe.grabbed", 10, "a frame to read back")
        picture = Image.frombytes("RGBA", (grabbed["width"], grabbed["height"]), base64.b64decode(grabbed["pixels"]))
        return picture.convert("RGB").transpose(Image.Transpose.FLIP_TOP_BOTTOM)

    def track(self, phase):
        """From the next frame on, notes for each frame the box (left, top, right, bottom) around
        the pixels that differ from that first frame, with `phase`; a later call changes the
        phase."""
        self.evaluate(f"window.__probe.tracking = window.__probe.tracking || {{ first: null, boxes: [] }};"
                      f" window.__probe.tracking.phase = {json.dumps(phase)}")

    def tracked(self):
        """Ends the tracking; gives [(phase, box or None)] for each frame after the first."""
        boxes = self.evaluate("(() => { const t = window.__probe.tracking; window.__probe.tracking = null;"
                              " return t ? t.boxes : []; })()")
        return [(entry["phase"], tuple(entry["box"]) if entry["box"] else None) for entry in boxes]

    def transferred_bytes(self):
        """The bytes each URL took on the wire (the largest of its loads), by URL."""
        transferred = {}
        for url, size in self.transferred.values():
            transferred[url] = max(size, transferred.get(url, 0))
        return dict(sorted(transferred.items()))
