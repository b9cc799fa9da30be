#!/usr/bin/env python3
"""The game's page in a real browser: headless Chromium with software WebGL, driven over its DevTools pipe.

For each phone size it loads the page with fresh storage, checks the canvas fills the page, turns a
stored toggle in the settings, taps start and steers with touch events, checks that the run moved and
the sound woke at the first touch, reloads and checks the toggle was kept and the second launch's
splash shows in the canvas, and that no console error, game warning, page exception or GL call WebGL
refused appeared; the music must be playing. A page whose code or files' download breaks off must say so
and not start. Screenshots and the measured figures go to --out.
"""
import argparse
import functools
import http.server
import json
import os
import queue
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import base64


class TestFailure(Exception):
    pass


def check(ok, what):
    if not ok:
        raise TestFailure(what)


class Browser:
    """Chromium with its DevTools protocol on a pipe (file descriptors 3 and 4 of the child)."""

    def __init__(self, chromium, profile):
        to_child_r, self._to_child = os.pipe()
        self._from_child, from_child_w = os.pipe()

        def wire():
            os.dup2(to_child_r, 3)
            os.dup2(from_child_w, 4)

        flags = [
            "--headless", "--remote-debugging-pipe", "--user-data-dir=" + profile,
            "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist",
            "--no-first-run", "--no-default-browser-check", "--disable-extensions", "--disable-background-networking",
            "--disable-component-update", "--mute-audio", "about:blank",
        ]
        if os.geteuid() == 0:
            flags.insert(0, "--no-sandbox")  # the browser's sandbox refuses to run as root
        self.proc = subprocess.Popen([chromium] + flags, pass_fds=(3, 4), preexec_fn=wire,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_child_r)
        os.close(from_child_w)
        self._next = 0
        self._replies = {}
        self._cond = threading.Condition()
        self.events = queue.Queue()
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        buf = b""
        while True:
            chunk = os.read(self._from_child, 1 << 16)
            if not chunk:
                break
            buf += chunk
            while b"\0" in buf:
                raw, buf = buf.split(b"\0", 1)
                msg = json.loads(raw)
                if "id" in msg:
                    with self._cond:
                        self._replies[msg["id"]] = msg
                        self._cond.notify_all()
                else:
                    self.events.put(msg)
        with self._cond:
            self._cond.notify_all()

    def send(self, method, params=None, session=None, timeout=60):
        self._next += 1
        msg = {"id": self._next, "method": method, "params": params or {}}
        if session:
            msg["sessionId"] = session
        os.write(self._to_child, json.dumps(msg).encode() + b"\0")
        deadline = time.monotonic() + timeout
        with self._cond:
            while self._next not in self._replies:
                left = deadline - time.monotonic()
                check(left > 0 and self.proc.poll() is None, method + ": the browser did not answer")
                self._cond.wait(left)
            reply = self._replies.pop(self._next)
        check("error" not in reply, method + ": " + json.dumps(reply.get("error")))
        return reply.get("result", {})

    def close(self):
        try:
            self.send("Browser.close", timeout=10)
        except TestFailure:
            pass
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()


class Page:
    """One tab: JavaScript, touches, screenshots; console errors and page exceptions are collected."""

    def __init__(self, browser, width, height, scale=1):
        self.b = browser
        target = browser.send("Target.createTarget", {"url": "about:blank"})["targetId"]
        self.session = browser.send("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        self.errors = []
        for domain in ("Runtime", "Log", "Page"):
            self.call(domain + ".enable")
        self.call("Emulation.setDeviceMetricsOverride",
                  {"width": width, "height": height, "deviceScaleFactor": scale, "mobile": True})
        self.call("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})

    def call(self, method, params=None, timeout=60):
        result = self.b.send(method, params, self.session, timeout)
        self.collect()
        return result

    def collect(self):
        while True:
            try:
                ev = self.b.events.get_nowait()
            except queue.Empty:
                return
            method, p = ev.get("method"), ev.get("params", {})
            text = " ".join(str(a.get("value", a.get("description", ""))) for a in p.get("args", []))
            # The game's own warnings count too: a sound or mesh of the page that does not load is one.
            if method == "Runtime.consoleAPICalled" and (p.get("type") in ("error", "assert") or
                                                         (p.get("type") == "warning" and text.startswith("[warning]"))):
                self.errors.append("console: " + text)
            elif method == "Runtime.exceptionThrown":
                d = p.get("exceptionDetails", {})
                self.errors.append("exception: " + d.get("exception", {}).get("description", d.get("text", "")))
            elif method == "Log.entryAdded":
                e = p.get("entry", {})
                # A GL call WebGL refuses is only a warning to the browser, but the picture is wrong.
                if e.get("level") == "error" or (e.get("source") == "rendering" and e.get("text", "").startswith("WebGL")):
                    self.errors.append("log: " + e.get("text", "") + " " + e.get("url", ""))

    def js(self, expression):
        r = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True, "awaitPromise": True})
        check("exceptionDetails" not in r, expression + ": " + json.dumps(r.get("exceptionDetails", {}).get("text")))
        return r["result"].get("value")

    def wait_for(self, expression, what, timeout):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            value = self.js(expression)
            if value:
                return value
            time.sleep(0.1)
        raise TestFailure("timed out waiting for " + what)

    def load(self, url=None):
        if url:
            self.call("Page.navigate", {"url": url})
        else:
            self.call("Page.reload", {"ignoreCache": False})
        time.sleep(0.2)
        self.wait_for("!!(window.munchPunch && munchPunch.started)", "the first frame", 180)
        check(self.js("munchPunch.exitCode") == 0, "the game did not start: " + str(self.js("document.getElementById('status').textContent")))

    def touch(self, kind, x=None, y=None):
        points = [] if kind == "touchEnd" else [{"x": x, "y": y, "id": 1, "radiusX": 4, "radiusY": 4, "force": 1}]
        self.call("Input.dispatchTouchEvent", {"type": kind, "touchPoints": points})

    def frames_pass(self, count, timeout=60):
        start = self.js("munchPunch.dump().frame")
        self.wait_for("munchPunch.dump().frame >= %d" % (start + count), "%d frames" % count, timeout)

    def tap(self, name):
        p = self.js("munchPunch.pressPoint(%s)" % json.dumps(name))
        check(p is not None, "no control named " + name + " on the page")
        self.touch("touchStart", p["x"], p["y"])
        self.frames_pass(2)
        self.touch("touchEnd")
        self.frames_pass(2)

    def click(self, name):
        p = self.js("munchPunch.pressPoint(%s)" % json.dumps(name))
        check(p is not None, "no control named " + name + " on the page")
        for kind in ("mouseMoved", "mousePressed"):
            self.call("Input.dispatchMouseEvent", {"type": kind, "x": p["x"], "y": p["y"], "button": "left", "clickCount": 1})
        self.frames_pass(2)
        self.call("Input.dispatchMouseEvent", {"type": "mouseReleased", "x": p["x"], "y": p["y"], "button": "left", "clickCount": 1})
        self.frames_pass(2)

    def screenshot(self, path):
        data = self.call("Page.captureScreenshot", {"format": "png"})["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))


def widget(dump, name):
    for path, w in dump.get("widgets", {}).items():
        if path == name or path.endswith("/" + name):
            return w
    raise TestFailure("no widget " + name + " in the dump")


def character_position(dump):
    ch = dump.get("character")
    check(isinstance(ch, dict) and "position" in ch, "the dump has no character position")
    return ch["position"]


def run_size(chromium, url, width, height, scale, out, figures):
    name = "%dx%d" % (width, height) + ("" if scale == 1 else "@%gx" % scale)
    profile = tempfile.mkdtemp(prefix="mp-web-profile-")
    browser = Browser(chromium, profile)
    page = None
    try:
        page = Page(browser, width, height, scale)
        page.load(url)
        fig = {"firstFrameMs": round(page.js("munchPunch.firstFrameMs")),
               "startUpMs": round(page.js("munchPunch.frameStats().startUpMs"))}
        rect = page.js("(r => [r.left, r.top, r.width, r.height])(document.getElementById('canvas').getBoundingClientRect())")
        check(rect == [0, 0, width, height], name + ": the canvas does not fill the phone's page: " + str(rect))
        check(page.js("!(Module.SDL2 && Module.SDL2.audioContext)"), name + ": sound started before any touch")
        page.frames_pass(5)
        page.screenshot(os.path.join(out, name + "-start.png"))

        # A stored toggle: the vibration switch in the settings, turned and the settings closed.
        before = page.js("munchPunch.dump()")
        shake = widget(before, "shakeToggle")["isOn"]
        saves = page.js("munchPunch.storeSaves")
        page.tap("setBtn")
        page.click("shakeToggle")  # the mouse is the pointer too
        check(widget(page.js("munchPunch.dump()"), "shakeToggle")["isOn"] != shake, name + ": the toggle did not turn")
        page.screenshot(os.path.join(out, name + "-settings.png"))
        page.tap("closeBtn" if page.js("munchPunch.pressPoint('closeBtn')") else "setBtn")
        page.wait_for("munchPunch.storeSaves > %d" % saves, "the settings to reach the browser's storage", 30)

        # The run: start, then steer with one finger left and right.
        page.tap("startBtn")
        check(page.wait_for("!!(Module.SDL2 && Module.SDL2.audioContext) && Module.SDL2.audioContext.state",
                            "the sound to open", 10) == "running", name + ": the sound did not wake at the first touch")
        page.wait_for("munchPunch.frameStats().musicPlaying", "the music to play", 10)
        start = character_position(page.js("munchPunch.dump()"))
        x, y = width / 2, height * 0.75
        page.touch("touchStart", x, y)
        for i in range(1, 13):
            page.touch("touchMove", x - width * 0.25 * i / 12, y)
            time.sleep(0.05)
        for i in range(1, 25):
            page.touch("touchMove", x - width * 0.25 + width * 0.5 * i / 24, y)
            time.sleep(0.05)
        page.screenshot(os.path.join(out, name + "-run.png"))
        page.touch("touchEnd")
        stats0 = page.js("munchPunch.frameStats()")
        time.sleep(2)
        stats1 = page.js("munchPunch.frameStats()")
        dump = page.js("munchPunch.dump()")
        end = character_position(dump)
        travelled = sum((a - b) ** 2 for a, b in zip(end, start)) ** 0.5
        check(travelled > 1.0, name + ": the runner did not move (%.2f units)" % travelled)
        frames = stats1["frames"] - stats0["frames"]
        check(frames > 0, name + ": no frames were drawn in two seconds")
        fig.update({"travelled": round(travelled, 2), "framesIn2s": frames,
                    "frameIntervalMs": round(2000.0 / frames, 1), "frameWorkMs": round(stats1["workMs"], 1)})

        # The reload keeps the toggle, and is the second launch: the simulated network's splash shows
        # in the canvas, then gives the start screen back.
        page.load()
        check(widget(page.js("munchPunch.dump()"), "shakeToggle")["isOn"] != shake, name + ": the reload lost the stored toggle")
        page.wait_for("!!munchPunch.dump().ads.network.splash", "the splash of the second launch", 30)
        page.frames_pass(3)
        page.screenshot(os.path.join(out, name + "-splash.png"))
        page.wait_for("!munchPunch.dump().ads.network.splash", "the splash to close", 60)
        check(page.js("munchPunch.pressPoint('startBtn')") is not None, name + ": no start button after the splash")

        # A desktop-shaped page: the game keeps to a 3:4 column in the middle, and its controls follow.
        page.call("Emulation.setDeviceMetricsOverride", {"width": 1280, "height": 720, "deviceScaleFactor": 1, "mobile": False})
        page.frames_pass(3)
        rect = page.js("(r => [r.left, r.top, r.width, r.height])(document.getElementById('canvas').getBoundingClientRect())")
        check(rect == [370, 0, 540, 720], name + ": a 1280x720 page should show a centred 540x720 canvas, not " + str(rect))
        start_at = page.js("munchPunch.pressPoint('startBtn')")
        check(370 < start_at["x"] < 910 and 0 < start_at["y"] < 720, name + ": the start button is off the column: " + str(start_at))
        page.screenshot(os.path.join(out, name + "-wide.png"))
        page.collect()
        check(not page.errors, name + ": console errors:\n  " + "\n  ".join(page.errors))
        figures[name] = fig
        print("web test %s: ok (first frame %d ms after the page began, %d frames in 2 s of running, runner moved %.1f)"
              % (name, fig["firstFrameMs"], frames, travelled))
    except TestFailure:
        # What the page showed when it went wrong, beside the other screenshots.
        if page is not None:
            try:
                page.screenshot(os.path.join(out, name + "-failed.png"))
            except TestFailure:
                pass
        raise
    finally:
        browser.close()
        shutil.rmtree(profile, ignore_errors=True)


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    """The page's folder; under /cut-FILE/ the same page with FILE cut short (a broken download)."""

    def log_message(self, *args):
        pass

    def do_GET(self):
        if not self.path.startswith("/cut-"):
            return super().do_GET()
        cut, _, rest = self.path[len("/cut-"):].partition("/")
        self.path = "/" + rest
        if rest != cut:
            return super().do_GET()
        with open(os.path.join(self.directory, cut), "rb") as f:
            data = f.read()
        data = data[: len(data) // 2]
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)


def run_cut_download(chromium, url, what):
    """A download of the game's code or files that breaks off: the page says so and the game does not start."""
    profile = tempfile.mkdtemp(prefix="mp-web-profile-")
    browser = Browser(chromium, profile)
    try:
        page = Page(browser, 390, 844)
        page.call("Page.navigate", {"url": url})
        page.wait_for("!!(window.munchPunch && munchPunch.started)", "the page to give up", 120)
        check(page.js("munchPunch.exitCode") == -1, "a cut download should stop the start, exit code " + str(page.js("munchPunch.exitCode")))
        status = page.js("document.getElementById('status').textContent")
        said = "The game's %s did not load" % what
        check(said in status, "the page should say '" + said + "', not: " + str(status))
        page.collect()
        check(any(said.lower() in e.lower() for e in page.errors), "no console error named the broken download: " + str(page.errors))
        return status
    finally:
        browser.close()
        shutil.rmtree(profile, ignore_errors=True)


def serve(directory):
    """The page's folder on a free loopback port, for this run only."""
    handler = functools.partial(QuietHandler, directory=directory)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--page", required=True, help="the built page's folder (index.html, .js, .wasm.gz, assets.pack)")
    ap.add_argument("--out", help="where screenshots and figures go (default: PAGE/../browser-test)")
    ap.add_argument("--sizes", default="390x844,412x915")
    ap.add_argument("--scale", type=float, default=1, help="the phones' device pixel ratio")
    args = ap.parse_args()
    chromium = shutil.which("chromium")
    if not chromium:
        print("web test skipped: Chromium is not installed (apt-get install chromium)")
        return 0
    if not os.path.isfile(os.path.join(args.page, "index.wasm.gz")):
        print("web test: no page in " + args.page + " (scripts/web builds it)", file=sys.stderr)
        return 1
    out = args.out or os.path.join(os.path.dirname(os.path.abspath(args.page)), "browser-test")
    os.makedirs(out, exist_ok=True)
    server = serve(args.page)
    url = "http://127.0.0.1:%d/index.html" % server.server_address[1]
    figures = {"pageBytes": {f: os.path.getsize(os.path.join(args.page, f))
                             for f in ("index.wasm.gz", "assets.pack", "index.js", "index.html")}}
    failed = 0
    cut = {"cut assets.pack": "files", "cut index.wasm.gz": "code"}
    cases = args.sizes.split(",") + list(cut)
    for case in cases:
        try:
            if case in cut:
                name = case.split(" ")[1]
                status = run_cut_download(chromium, url.replace("/index.html", "/cut-%s/index.html" % name), cut[case])
                print("web test %s: ok (%s)" % (case, status))
            else:
                w, h = (int(v) for v in case.split("x"))
                run_size(chromium, url, w, h, args.scale, out, figures)
        except TestFailure as e:
            failed += 1
            print("web test %s: FAILED: %s" % (case, e))
    server.shutdown()
    with open(os.path.join(out, "figures.json"), "w") as f:
        json.dump(figures, f, indent=1)
    print("%d passed, %d failed" % (len(cases) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
