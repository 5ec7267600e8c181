"""The frame of one e2e test: checks that report what they saw, and the steps
that several tests share (starting vorlent, finding its tray icon)."""
import subprocess
import time

import tray_pictures
from wine_client import DriverEnded, Driver, Screen, Vorlent, wait_for, escape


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
        self.helpers = []  # further drivers: other programs of the desktop
        self.trayer = None
        self.tray_host = "fallback"
        self.tray_name = "Wine System Tray"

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
    def _new_driver(self, log):
        """A driver process. On a busy machine Wine now and then ends a
        process it is starting before the program's first line (seen once
        in some hundred starts, with two suites at once); such a start,
        which ran nothing, is tried again."""
        for attempt in range(1, 4):
            try:
                return Driver(self.desktop, self.driver_exe, log)
            except DriverEnded:
                if attempt == 3:
                    raise
                self.log("  note: a driver ended before it was ready; started again")

    def start_driver(self):
        self.driver = self._new_driver(self.log)
        return self.driver

    def start_helper(self, name):
        """One more driver process, for a program beside vorlent; its lines
        are logged under its name."""
        helper = self._new_driver(lambda line: self.log(name + line))
        self.helpers.append(helper)
        return helper

    def start_vorlent(self, wait=True):
        vorlent = Vorlent(self.desktop, self.vorlent_exe)
        self.processes.append(vorlent)
        if wait:
            found = self.driver("find", 30000, timeout=60)
            self.must(found.ok, "vorlent's main window appears: %r" % found)
            vorlent.pid = found["pid"]
        return vorlent

    def finish(self):
        for driver in self.helpers + [self.driver]:
            if driver is not None:
                driver.close()
        for process in self.processes:
            process.kill()
        self.desktop.end_wine()
        if self.trayer is not None:
            self.trayer.terminate()
            self.trayer.wait(timeout=10)

    # The tray: Wine's fallback window, or trayer's panel, where Wine docks
    # the icon in a window of its own.
    def start_trayer(self):
        """Starts trayer, an XEmbed tray host, before any Wine process runs:
        Wine then docks tray icons in its panel instead of its own window."""
        self.trayer = subprocess.Popen(
            ["trayer", "--edge", "top", "--align", "left", "--widthtype", "pixel",
             "--width", "64", "--height", "24", "--SetDockType", "false",
             "--SetPartialStrut", "false"], env=self.desktop.env,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.tray_host = "trayer"
        self.tray_name = "panel"
        self.tray_window(what="trayer's panel is shown")

    def tray_window(self, timeout=20, what=None):
        """(x, y, width, height, viewable) of the tray window; stops the test
        when it is not shown. Said in the log only the first time or on failure."""
        def shown():
            geometry = self.screen.window_geometry(self.tray_name)
            return geometry if geometry is not None and geometry[4] else None
        geometry = wait_for(shown, timeout) or self.screen.window_geometry(self.tray_name)
        ok = geometry is not None and geometry[4]
        if not ok or what is not None:
            self.must(ok, "%s: %r" % (what or "the tray window \"%s\" is shown"
                                      % self.tray_name, geometry))
        return geometry

    def tray_pixels(self, name=None):
        x, y, width, height, _ = self.tray_window()
        return self.screen.grab(x, y, width, height, name)

    def wait_tray_picture(self, picture, label, timeout=10, previous=None):
        """Waits until the tray shows this picture pixel for pixel; its
        screen centre.

        Wine's fallback window paints a changed icon over the old one without
        erasing it, so pixels of the previous picture stay where the new one
        is transparent. There, and only there, the test names that known
        limit, checks that every stray pixel is one of the previous picture,
        and has the window repaint to show that the picture itself is exact.

        In trayer's panel a newly docked icon is now and then shown beside
        stale pixels that no window repaints (a copy of the picture a pixel
        off, say): named too, and the X server is asked to have the windows
        there repaint, after which the picture must be exact."""
        self.screen.xdotool("mousemove", 600, 500)  # no hover highlight or tooltip
        started = time.time()
        newly_shown = previous is None
        painted_over = self.tray_host == "fallback" and not newly_shown
        stale = self.tray_host == "trayer"
        while True:
            pixels = self.tray_pixels()
            if time.time() > started + timeout:
                break
            if tray_pictures.find_picture(pixels, picture):
                if not newly_shown:
                    break
                # A newly shown icon window may still move or be resized by
                # its host: the picture counts once it stands still.
                time.sleep(0.3)
                pixels = self.tray_pixels()
                if tray_pictures.find_picture(pixels, picture):
                    break
            spot = (painted_over or stale and time.time() > started + 1) and \
                tray_pictures.find_picture(pixels, picture, painted_only=True)
            if spot and painted_over:
                time.sleep(0.2)  # the picture is painted; let any rest of it land
                pixels = self.tray_pixels("tray-" + label + "-painted-over")
                spot = tray_pictures.find_picture(pixels, picture, painted_only=True)
            if spot and painted_over:
                strays, others = tray_pictures.leftovers(pixels, spot, picture, previous)
                self.log("  known Wine limit: fallback tray window keeps %d stray pixels of "
                         "the previous picture under the %s picture (its icon window has no "
                         "background to erase); asking it to repaint, after which the picture "
                         "must be exact" % (strays, label))
                self.equal(others, 0, "pixels of the tray that are neither the %s picture, nor"
                           " the previous one, nor the background" % label)
                self.driver("repaint", "Wine\\sSystem\\sTray")
                painted_over = False
            elif spot and stale:
                self.tray_pixels("tray-" + label + "-stale")
                shift = tray_pictures.displaced_copy(pixels, spot, picture)
                self.log("  known limit of trayer with Wine: %d stale pixels beside the newly "
                         "docked %s picture (%s); asking the X server to have the panel "
                         "repaint, after which the picture must be exact"
                         % (tray_pictures.foreign_pixels(pixels) - painted_pixels(picture), label,
                            "a copy of it %r pixels off" % (shift,) if shift else
                            "not a copy of it"))
                x, y, width, height, _ = self.tray_window()
                self.screen.expose(x, y, width, height)
                stale = False
            time.sleep(0.1)
        self.tray_pixels("tray-" + label)  # for the artifacts; judged is the wait's last grab
        spot = tray_pictures.find_picture(pixels, picture)
        self.must(spot is not None, "the %s shows the %s picture pixel for pixel"
                  % (self.tray_name, label))
        self.equal(tray_pictures.foreign_pixels(pixels), painted_pixels(picture),
                   "pixels of the tray besides its background (one icon, nothing else)")
        x, y, _, _, _ = self.tray_window()
        return (x + spot[0] + 8, y + spot[1] + 8)

    def wait_tray_empty(self, timeout=10):
        """Waits until no icon is shown: Wine hides its fallback window when
        the last icon goes; trayer's panel stays, blank."""
        def empty():
            geometry = self.screen.window_geometry(self.tray_name)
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
