#!/usr/bin/env python3
"""A private Wine desktop: an Xvfb display on a free number and a Wine prefix
of its own, started once per run and torn down with every process in it.

    desktop.py start STATE_DIR   start Xvfb, make the prefix (wineboot -i)
    desktop.py stop STATE_DIR    end every Wine process of the prefix and Xvfb
    desktop.py run STATE_DIR PROGRAM [ARGS...]
                                 run a Windows program there (wine PROGRAM ARGS);
                                 the emulator of the Windows build's tests
"""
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


def start(state_dir):
    state_dir = os.path.abspath(state_dir)
    if os.path.exists(os.path.join(state_dir, "desktop.json")):
        stop(state_dir)  # left over from an interrupted run
    shutil.rmtree(state_dir, ignore_errors=True)
    os.makedirs(state_dir)
    for tool in ("Xvfb", "wine", "wineserver", "wineboot", "xclip", "xdotool", "xwininfo",
                 "import", "convert"):
        if shutil.which(tool) is None:
            print("desktop: %s is missing; run scripts/setup.sh" % tool)
            return 1
    display, pid = start_xvfb(os.path.join(state_dir, "xvfb.log"))
    prefix = os.path.join(state_dir, "prefix")
    with open(os.path.join(state_dir, "desktop.json"), "w") as f:
        json.dump({"display": display, "prefix": prefix, "xvfb_pid": pid}, f)
    begin = time.time()
    env = wine_env(display, prefix)
    with open(os.path.join(state_dir, "wineboot.log"), "w") as log:
        result = subprocess.run(["wineboot", "-i"], env=env, stdout=log, stderr=log,
                                timeout=150)
    Desktop(state_dir).end_wine()
    print("desktop: display %s, prefix %s made in %.1f s (wineboot exit %d)"
          % (display, prefix, time.time() - begin, result.returncode))
    return 0 if os.path.isdir(os.path.join(prefix, "drive_c", "windows")) else 1


def stop(state_dir):
    try:
        desktop = Desktop(state_dir)
    except (OSError, ValueError):
        print("desktop: nothing to stop in " + state_dir)
        return 0
    desktop.end_wine()
    try:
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


def main(argv):
    if len(argv) == 3 and argv[1] == "start":
        return start(argv[2])
    if len(argv) == 3 and argv[1] == "stop":
        return stop(argv[2])
    if len(argv) >= 4 and argv[1] == "run":
        return run(argv[2], argv[3:])
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
