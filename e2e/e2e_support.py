"""The frame of one e2e test: checks that report what they saw, and the steps
that several tests share (starting vorlent, finding its tray icon)."""
import time

import tray_pictures
from wine_client import Driver, Screen, Vorlent, wait_for, escape


class Failed(Exception):
    """A check that the rest of the test depends on did not hold."""


class Test:
    def __init__(self, name, desktop, vorlent_exe, driver_exe, artifacts, log):
        self.name = name
        self.desktop = desktop
        self.vorlent_exe = vorlent_exe
        self.driver_exe = driver_exe
        self.log = log
        self.screen = Screen(desktop, artifacts)
        self.failures = []
        self.processes = []
        self.driver = None

    # Checks: each prints what it saw; `must` also stops the test.
    def check(self, condition, what):
        self.log(("  PASS " if condition else "  FAIL ") + what)
        if not condition:
            self.failures.append(what)
        return condition

    def must(self, condition, what):
        if not self.check(condition, what):
            raise Failed(what)

    def equal(self, seen, wanted, what):
        return self.check(seen == wanted, "%s: saw %r, want %r" % (what, seen, wanted))

    # Processes; every one is ended by finish().
    def start_driver(self):
        self.driver = Driver(self.desktop, self.driver_exe, self.log)
        return self.driver

    def start_vorlent(self, wait=True):
        vorlent = Vorlent(self.desktop, self.vorlent_exe)
        self.processes.append(vorlent)
        if wait:
            found = self.driver("find", 30000, timeout=60)
            self.must(found.ok, "vorlent's main window appears: %r" % found)
            vorlent.pid = found["pid"]
        return vorlent

    def finish(self):
        if self.driver is not None:
            self.driver.close()
        for process in self.processes:
            process.kill()
        self.desktop.end_wine()

    # The tray.
    def tray_window(self, timeout=20):
        def shown():
            geometry = self.screen.window_geometry("Wine System Tray")
            return geometry if geometry is not None and geometry[4] else None
        geometry = wait_for(shown, timeout) or self.screen.window_geometry("Wine System Tray")
        self.must(geometry is not None and geometry[4], "Wine's tray window is shown: %r"
                  % (geometry,))
        return geometry

    def tray_pixels(self, name=None):
        x, y, width, height, _ = self.tray_window()
        return self.screen.grab(x, y, width, height, name)

    def wait_tray_picture(self, picture, label, timeout=10):
        """Waits until the tray shows exactly this picture; its screen centre.

        Wine's tray paints a changed icon over the old one without erasing it
        first, so pixels of the old picture stay where the new one is
        transparent; once the new picture's own pixels are all there, the tray
        is asked to repaint, and then the picture must be exact."""
        self.screen.xdotool("mousemove", 600, 500)  # no hover highlight or tooltip
        deadline = time.time() + timeout
        repainted = False
        while True:
            pixels = self.tray_pixels()
            if tray_pictures.find_picture(pixels, picture) or time.time() > deadline:
                break
            if not repainted and tray_pictures.find_picture(pixels, picture, painted_only=True):
                self.tray_pixels("tray-" + label + "-before-repaint")
                self.log("  note: the %s picture is painted over the old one, %d stray pixels;"
                         " asking the tray to repaint" % (label, tray_pictures.foreign_pixels(
                             pixels) - painted_pixels(picture)))
                self.driver("repaint", "Wine\\sSystem\\sTray")
                repainted = True
            time.sleep(0.1)
        pixels = self.tray_pixels("tray-" + label)
        spot = tray_pictures.find_picture(pixels, picture)
        self.must(spot is not None, "the tray shows the %s picture pixel for pixel" % label)
        self.equal(tray_pictures.foreign_pixels(pixels), painted_pixels(picture),
                   "pixels of the tray besides its background (one icon, nothing else)")
        x, y, _, _, _ = self.tray_window()
        return (x + spot[0] + 8, y + spot[1] + 8)

    def wait_tray_empty(self, timeout=10):
        """Waits until no icon is shown: Wine hides its tray window when the
        last icon goes."""
        def empty():
            geometry = self.screen.window_geometry("Wine System Tray")
            if geometry is None or not geometry[4]:
                return "hidden"
            return "blank" if tray_pictures.foreign_pixels(self.tray_pixels()) == 0 else None
        state = wait_for(empty, timeout, step=0.1)
        self.check(state is not None, "the tray icon is gone (tray window %s)" % state)

    # The clipboard, through the driver.
    def quiet_draws(self, viewer, wanted, what, settle=0.3):
        """Waits for a viewer's change count to reach `wanted`, then checks that
        no further notification arrives for `settle` seconds."""
        self.driver("wait-draws", viewer, wanted, 5000)
        time.sleep(settle)
        seen = self.driver("counts", viewer).number("draws")
        self.equal(seen, wanted, what)
        return seen

    def draws(self, viewer=0):
        return self.driver("counts", viewer).number("draws")

    def put(self, *args):
        reply = self.driver("put", *args)
        self.must(reply.ok, "the driver placed %s: %r" % (" ".join(args)[:200], reply))
        return reply


def painted_pixels(picture):
    return sum(1 for row in picture for c in row if c != ".")


def formats_of(reply):
    value = reply.get("formats", "-")
    return [] if value == "-" else value.split(",")


def u(text):
    return "u:" + escape(text)
