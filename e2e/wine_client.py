"""What the e2e tests work with on the Wine desktop: vorlent.exe as a process,
the driver's command line, X screenshots of the tray and xdotool input."""
import ctypes
import os
import queue
import re
import subprocess
import threading
import time


def unescape(text):
    """The driver's text codec back to a Python string."""
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            kind = text[i + 1]
            if kind == "u":
                out.append(chr(int(text[i + 2:i + 6], 16)))
                i += 6
                continue
            out.append({"r": "\r", "n": "\n", "t": "\t", "s": " "}.get(kind, kind))
            i += 2
            continue
        out.append(c)
        i += 1
    return "".join(out)


def escape(text):
    """A Python string as one word for the driver's command line."""
    out = []
    for c in text:
        code = ord(c)
        if c == "\\":
            out.append("\\\\")
        elif c in "\r\n\t ":
            out.append({"\r": "\\r", "\n": "\\n", "\t": "\\t", " ": "\\s"}[c])
        elif 0x20 < code < 0x7F:
            out.append(c)
        else:
            assert code <= 0xFFFF, "the driver's codec takes single UTF-16 units"
            out.append("\\u%04X" % code)
    return "".join(out)


def fnv1a_utf16(text):
    """The driver's hash of a text, over its UTF-16 code units."""
    value = 2166136261
    data = text.encode("utf-16-le")
    for byte in data:
        value = ((value ^ byte) * 16777619) & 0xFFFFFFFF
    return "%08x" % value


class Reply:
    def __init__(self, line):
        words = line.split(" ")
        self.ok = words[0] == "ok"
        self.line = line
        self.fields = {}
        for word in words[1:]:
            key, _, value = word.partition("=")
            self.fields[key] = value

    def __getitem__(self, key):
        return self.fields[key]

    def get(self, key, default=None):
        return self.fields.get(key, default)

    def text(self, key):
        return unescape(self.fields[key]) if key in self.fields else None

    def number(self, key):
        return int(self.fields[key])

    def __repr__(self):
        return self.line


class DriverEnded(RuntimeError):
    """The driver process ended before it said it was ready."""


class Driver:
    """The cross-compiled driver running under Wine, one command at a time."""

    def __init__(self, desktop, driver_exe, log):
        self.log = log
        self.process = subprocess.Popen(
            ["wine", driver_exe], env=desktop.env, stdin=subprocess.PIPE,
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, bufsize=1)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        try:
            ready = self._answer(60)
        except RuntimeError as error:
            if str(error) != "driver ended":
                raise
            self.process.wait(timeout=10)
            raise DriverEnded("driver ended before it was ready (exit %s)"
                              % self.process.returncode) from error
        if not ready.ok:
            raise RuntimeError("driver did not start: %r" % ready)

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line.rstrip("\r\n"))
        self.lines.put(None)

    def _answer(self, timeout):
        deadline = time.time() + timeout
        while True:
            try:
                line = self.lines.get(timeout=max(0.01, deadline - time.time()))
            except queue.Empty:
                raise RuntimeError("driver gave no answer within %.0f s" % timeout)
            if line is None:
                raise RuntimeError("driver ended")
            if line.startswith("ok ") or line.startswith("fail "):
                self.log("  <- " + (line if len(line) < 600 else line[:600] + "..."))
                return Reply(line)
            self.log("  driver: " + line)

    def __call__(self, *words, timeout=30):
        self.send(*words)
        return self._answer(timeout)

    def send(self, *words):
        """Sends a command without waiting; answer() collects its reply."""
        line = " ".join(str(w) for w in words)
        self.log("  -> " + (line if len(line) < 600 else line[:600] + "..."))
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()

    def answer(self, timeout=30):
        return self._answer(timeout)

    def close(self):
        if self.process.poll() is None:
            try:
                # "wake" ends a hang at once; it is ignored otherwise.
                self.process.stdin.write("wake\n")
                self("quit", timeout=10)
                self.process.wait(timeout=10)
            except (RuntimeError, OSError, subprocess.TimeoutExpired):
                self.process.kill()
                self.process.wait()


class Vorlent:
    """vorlent.exe started with `wine`, which hands back its exit code."""

    def __init__(self, desktop, exe):
        self.process = subprocess.Popen(["wine", exe], env=desktop.env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def exit_code(self, timeout):
        """The exit code, or None when it is still running after timeout seconds."""
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None

    def running(self):
        return self.process.poll() is None

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def wait_for(condition, timeout, step=0.05):
    """Polls condition until it gives a true value or timeout passes; returns the last value."""
    deadline = time.time() + timeout
    while True:
        value = condition()
        if value or time.time() >= deadline:
            return value
        time.sleep(step)


class Screen:
    """Screenshots and pointer input on the X display."""

    def __init__(self, desktop, artifacts):
        self.desktop = desktop
        self.artifacts = artifacts
        os.makedirs(artifacts, exist_ok=True)

    def expose(self, x, y, width, height):
        """Has the X server tell every window under the rectangle to paint it
        afresh: a window of our own is mapped over it and destroyed again."""
        x11 = ctypes.CDLL("libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XCreateSimpleWindow.restype = ctypes.c_ulong
        x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 2 \
            + [ctypes.c_uint] * 3 + [ctypes.c_ulong] * 2
        for name in ("XMapRaised", "XDestroyWindow"):
            getattr(x11, name).argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        display = x11.XOpenDisplay(self.desktop.env["DISPLAY"].encode())
        if not display:
            raise RuntimeError("cannot open display")
        cover = x11.XCreateSimpleWindow(display, x11.XDefaultRootWindow(display), x, y, width,
                                        height, 0, 0, 0)
        x11.XMapRaised(display, cover)
        x11.XSync(display, 0)
        time.sleep(0.1)
        x11.XDestroyWindow(display, cover)
        x11.XSync(display, 0)
        x11.XCloseDisplay(display)

    def xdotool(self, *args):
        self.desktop.run(["xdotool"] + [str(a) for a in args], check=True, timeout=10)

    def window_geometry(self, name):
        """(x, y, width, height, viewable) of the X window with that name, or None."""
        result = self.desktop.run(["xwininfo", "-name", name], capture_output=True, text=True,
                                  timeout=10)
        if result.returncode != 0:
            return None
        def field(label):
            match = re.search(r"^\s*" + label + r":\s*(-?\d+)", result.stdout, re.M)
            return int(match.group(1))
        viewable = "IsViewable" in result.stdout
        return (field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
                field("Height"), viewable)

    def grab(self, x, y, width, height, name=None):
        """The pixels of a screen rectangle as rows of (r, g, b); saved as NAME.png too."""
        args = ["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (width, height, x, y),
                "+repage"]
        result = self.desktop.run(args + ["-depth", "8", "rgb:-"], capture_output=True,
                                  timeout=20, check=True)
        data = result.stdout
        if name is not None:
            self.desktop.run(args + [os.path.join(self.artifacts, name + ".png")], check=True,
                             timeout=20)
        return [[tuple(data[(row * width + col) * 3:(row * width + col) * 3 + 3])
                 for col in range(width)] for row in range(height)]

    def save_png(self, x, y, width, height, path):
        self.desktop.run(["import", "-window", "root", "-crop",
                          "%dx%d+%d+%d" % (width, height, x, y), "+repage", path],
                         check=True, timeout=20)
