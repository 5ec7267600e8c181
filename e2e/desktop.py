#!/usr/bin/env python3
"""A private Wine desktop: an Xvfb display on a free number and a Wine prefix
of its own, torn down with every process in it; and a pool of them, so that
tests run side by side, each alone on a desktop.

    desktop.py start STATE_DIR   start Xvfb, make the prefix (wineboot -i)
    desktop.py stop STATE_DIR    end every Wine process of the prefix and Xvfb
    desktop.py run STATE_DIR PROGRAM [ARGS...]
                                 run a Windows program there (wine PROGRAM ARGS)

    desktop.py pool-run POOL_DIR PROGRAM [ARGS...]
                                 run it on a desktop of the pool that no other
                                 test holds; the emulator of the Windows
                                 build's tests
    desktop.py pool-check POOL_DIR
                                 check the tools; stop what an interrupted run left
    desktop.py pool-stop POOL_DIR
                                 stop and remove every desktop of the pool

A test holds its desktop by a lock on POOL_DIR/N.lock for as long as it
runs; it takes the first slot that no one holds and starts the desktop there
when it is not running yet. So there are as many desktops as tests have run
at the same moment, and a test's Wine processes, display, tray and clipboard
are its own.
"""
import concurrent.futures
import contextlib
import fcntl
import json
import os
import shutil
import signal
import subprocess
import sys
import time


def wine_env(display, prefix):
    """The environment in which wine, xclip and xdotool reach this desktop."""
    env = dict(os.environ)
    env.update({
        "DISPLAY": display,
        "WINEPREFIX": prefix,
        "WINEDEBUG": "-all",
        # No Mono or Gecko installer dialogs: nothing here needs them.
        "WINEDLLOVERRIDES": "mscoree,mshtml=",
    })
    return env


class Desktop:
    """A display and prefix described by a state directory."""

    def __init__(self, state_dir):
        self.state_dir = os.path.abspath(state_dir)
        with open(os.path.join(self.state_dir, "desktop.json")) as f:
            state = json.load(f)
        self.display = state["display"]
        self.prefix = state["prefix"]
        self.xvfb_pid = state["xvfb_pid"]
        self.env = wine_env(self.display, self.prefix)

    def run(self, args, **kwargs):
        return subprocess.run(args, env=self.env, **kwargs)

    def end_wine(self):
        """Ends every Wine process of this prefix and waits until they are gone."""
        self.run(["wineserver", "-k"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            self.run(["wineserver", "-w"], stdout=subprocess.DEVNULL,
                     stderr=subprocess.DEVNULL, timeout=30)
        except subprocess.TimeoutExpired:
            pass


def is_xvfb(pid):
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            return os.path.basename(f.read().split(b"\0")[0]) == b"Xvfb"
    except OSError:
        return False


def running(state_dir):
    """Whether the desktop of this state directory is up: its Xvfb alive and
    its prefix made."""
    try:
        desktop = Desktop(state_dir)
    except (OSError, ValueError, KeyError):
        return False
    return is_xvfb(desktop.xvfb_pid) and \
        os.path.isdir(os.path.join(desktop.prefix, "drive_c", "windows"))


def start_xvfb(log_path):
    """Starts Xvfb on a display number it picks itself; returns (display, pid)."""
    read_end, write_end = os.pipe()
    with open(log_path, "w") as log:
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=log, stderr=log, start_new_session=True)
    os.close(write_end)
    number = b""
    deadline = time.time() + 30
    while not number.endswith(b"\n") and time.time() < deadline:
        chunk = os.read(read_end, 16)
        if not chunk:
            break
        number += chunk
    os.close(read_end)
    if not number.strip():
        xvfb.kill()
        raise RuntimeError("Xvfb did not report a display; see " + log_path)
    return ":" + number.decode().strip(), xvfb.pid


TOOLS = ("Xvfb", "wine", "wineserver", "wineboot", "xclip", "xdotool", "xwininfo", "import",
         "convert", "trayer")


def missing_tools():
    return [tool for tool in TOOLS if shutil.which(tool) is None]


def start(state_dir):
    state_dir = os.path.abspath(state_dir)
    if os.path.exists(os.path.join(state_dir, "desktop.json")):
        stop(state_dir)  # left over from an interrupted run
    shutil.rmtree(state_dir, ignore_errors=True)
    os.makedirs(state_dir)
    if missing_tools():
        print("desktop: %s missing; run scripts/setup.sh" % ", ".join(missing_tools()))
        return 1
    display, pid = start_xvfb(os.path.join(state_dir, "xvfb.log"))
    prefix = os.path.join(state_dir, "prefix")
    with open(os.path.join(state_dir, "desktop.json"), "w") as f:
        json.dump({"display": display, "prefix": prefix, "xvfb_pid": pid}, f)
    env = wine_env(display, prefix)
    # On a machine loaded by other test runs, wineboot now and then fails
    # to load Wine's own DLLs (exit 53) and leaves a prefix in which no
    # program starts; such a prefix is made anew.
    for attempt in range(1, 4):
        begin = time.time()
        shutil.rmtree(prefix, ignore_errors=True)
        # Making the prefix is the heaviest work of a desktop: at a lower
        # priority, so that tests running on other desktops keep their
        # pace. The Wine processes it starts end with it, so no test
        # inherits that.
        with open(os.path.join(state_dir, "wineboot.log"), "a") as log:
            result = subprocess.run(["wineboot", "-i"], env=env, stdout=log, stderr=log,
                                    timeout=150, preexec_fn=lambda: os.nice(10))
        Desktop(state_dir).end_wine()
        made = result.returncode == 0 and os.path.isdir(os.path.join(prefix, "drive_c", "windows"))
        print("desktop: display %s, prefix %s made in %.1f s (wineboot exit %d, try %d)"
              % (display, prefix, time.time() - begin, result.returncode, attempt))
        if made:
            return 0
    return 1


def stop(state_dir):
    try:
        desktop = Desktop(state_dir)
    except (OSError, ValueError):
        print("desktop: nothing to stop in " + state_dir)
        return 0
    desktop.end_wine()
    try:
        if not is_xvfb(desktop.xvfb_pid):
            raise ProcessLookupError  # gone, and its number maybe another's now
        os.kill(desktop.xvfb_pid, signal.SIGTERM)
        for _ in range(50):
            os.kill(desktop.xvfb_pid, 0)
            time.sleep(0.1)
        os.kill(desktop.xvfb_pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    os.remove(os.path.join(desktop.state_dir, "desktop.json"))
    print("desktop: stopped display %s" % desktop.display)
    return 0


def run(state_dir, command):
    """Becomes `wine PROGRAM ARGS` on the desktop, so that its exit code and
    output are the program's."""
    try:
        desktop = Desktop(state_dir)
    except (OSError, ValueError):
        print("desktop: no desktop in %s; start it first" % state_dir)
        return 1
    os.execvpe("wine", ["wine"] + command, desktop.env)


def slots(pool_dir):
    """The numbers of the pool's slots that have been used, in order."""
    names = os.listdir(pool_dir) if os.path.isdir(pool_dir) else []
    return sorted(int(name[:-5]) for name in names
                  if name.endswith(".lock") and name[:-5].isdigit())


def lock_slot(pool_dir, slot, wait):
    """The slot's lock, held until the descriptor is closed (or the process
    ends), or None when another holds it and wait is false. The descriptor is
    not inherited: a Wine process that outlives the test never holds it."""
    fd = os.open(os.path.join(pool_dir, "%d.lock" % slot), os.O_RDWR | os.O_CREAT, 0o644)
    try:
        fcntl.flock(fd, fcntl.LOCK_EX | (0 if wait else fcntl.LOCK_NB))
    except BlockingIOError:
        os.close(fd)
        return None
    return fd


def take(pool_dir):
    """A desktop of the pool that no other test holds, started when needed:
    (Desktop, lock). Closing the lock gives the desktop back."""
    pool_dir = os.path.abspath(pool_dir)
    os.makedirs(pool_dir, exist_ok=True)
    slot = 0
    while True:
        lock = lock_slot(pool_dir, slot, wait=False)
        if lock is not None:
            break
        slot += 1
    state_dir = os.path.join(pool_dir, str(slot))
    if not running(state_dir):
        with contextlib.redirect_stdout(sys.stderr):  # the program's output stays its own
            made = start(state_dir)
        if made != 0:
            os.close(lock)
            raise RuntimeError("desktop %d of %s did not start" % (slot, pool_dir))
    return Desktop(state_dir), lock


def pool_run(pool_dir, command):
    """Runs `wine PROGRAM ARGS` on a desktop of the pool; its exit code."""
    desktop, lock = take(pool_dir)
    try:
        return desktop.run(["wine"] + command).returncode
    finally:
        os.close(lock)


def pool_stop(pool_dir):
    """Stops every desktop of the pool, each once no test holds it, and
    removes it (a prefix is some 700 MB); all at once, as ending Wine takes
    a second or two."""
    def stop_slot(slot):
        lock = lock_slot(pool_dir, slot, wait=True)
        state_dir = os.path.join(pool_dir, str(slot))
        if os.path.isdir(state_dir):
            stop(state_dir)
            shutil.rmtree(state_dir, ignore_errors=True)
        os.close(lock)
    with concurrent.futures.ThreadPoolExecutor(max_workers=16) as pool:
        list(pool.map(stop_slot, slots(pool_dir)))
    return 0


def pool_check(pool_dir):
    if missing_tools():
        print("desktop: %s missing; run scripts/setup.sh" % ", ".join(missing_tools()))
        return 1
    return pool_stop(pool_dir)


def main(argv):
    if len(argv) == 3 and argv[1] == "start":
        return start(argv[2])
    if len(argv) == 3 and argv[1] == "stop":
        return stop(argv[2])
    if len(argv) >= 4 and argv[1] == "run":
        return run(argv[2], argv[3:])
    if len(argv) >= 4 and argv[1] == "pool-run":
        return pool_run(argv[2], argv[3:])
    if len(argv) == 3 and argv[1] == "pool-check":
        return pool_check(argv[2])
    if len(argv) == 3 and argv[1] == "pool-stop":
        return pool_stop(argv[2])
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
