#!/usr/bin/env python3
"""Figures of vorlent.exe under Wine, measured in one run on a private desktop:
idle CPU over 30 s, repair latency through Win32 and through the X clipboard
(with xclip's own round trip as the reference), and the footprint after start
and after 5,000 repairs.

    measure.py --vorlent EXE --driver EXE [--idle 30] [--repairs 5000]

Exit code 1 when a change was missed or read back wrong, when the process
used CPU while idle, or when it grew during the repairs."""
import argparse
import ctypes
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True
sys.stdout.reconfigure(line_buffering=True)
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import desktop as desktop_module  # noqa: E402
from wine_client import Driver, Vorlent  # noqa: E402


def linux_figures(pid):
    """CPU ticks, anonymous memory and descriptors of the Linux process that runs vorlent.exe."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    status = {}
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            key, _, value = line.partition(":")
            status[key] = value.strip()
    return {"cpu_ticks": int(fields[11]) + int(fields[12]),
            "rss_anon_kb": int(status["RssAnon"].split()[0]),
            "vm_data_kb": int(status["VmData"].split()[0]),
            "fds": len(os.listdir("/proc/%d/fd" % pid))}


def win32_figures(driver):
    reply = driver("counters")
    return {key: int(reply[key]) for key in ("handles", "gdi", "user", "private", "working_set",
                                             "kernel_100ns", "user_100ns")}


def percentile(values, q):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(q * (len(ordered) - 1)))]


class SelectionOwner:
    """The window that owns the X clipboard, asked of the X server itself
    through libX11: looking costs the owner nothing, where every reading
    xclip is a selection request that the owner has to answer."""

    def __init__(self, display):
        x11 = ctypes.CDLL("libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XGetSelectionOwner.restype = ctypes.c_ulong
        x11.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11 = x11
        self.display = x11.XOpenDisplay(display.encode())
        if not self.display:
            raise RuntimeError("cannot open display %s" % display)
        self.clipboard = x11.XInternAtom(self.display, b"CLIPBOARD", 0)

    def __call__(self):
        return self.x11.XGetSelectionOwner(self.display, self.clipboard)


def xclip_read(env, timeout):
    """What xclip reads from the X clipboard, or None when its request got no
    answer in time (when the owner changes while the request is on its way,
    the request can be lost)."""
    try:
        return subprocess.run(["xclip", "-selection", "clipboard", "-t", "UTF8_STRING", "-o"],
                              env=env, capture_output=True, timeout=timeout).stdout
    except subprocess.TimeoutExpired:
        return None


def xclip_round(env, data, wanted, limit, owner=None, hands=2):
    """Puts data on the X clipboard with xclip and reads it back with xclip
    until it reads `wanted`: the time in ms, or None when that did not come
    within `limit` seconds. With `owner` the reader waits for the selection
    to change hands twice (xclip takes it, then Wine for vorlent's
    replacement) and then reads, as a user pastes once the copy is done;
    after the first change it also reads every 25 ms, in case both changes
    came between two looks.
    Without it the reader runs xclip -o back to back from the start. `hands`
    is how often the selection changes hands before the text is there: once
    (xclip takes it) where no repairer answers."""
    start = time.perf_counter()
    last = owner() if owner else None
    changes, last_read = 0, start
    put = subprocess.Popen(["xclip", "-selection", "clipboard", "-t", "UTF8_STRING", "-i",
                            "-quiet"], env=env, stdin=subprocess.PIPE,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    put.stdin.write(data)
    put.stdin.close()
    seen, lost = None, 0
    while time.perf_counter() - start < limit:
        now = time.perf_counter()
        if owner:
            current = owner()
            if current != last:
                changes, last = changes + 1, current
            if changes < hands and not (changes and now - last_read >= 0.025):
                time.sleep(0.001)
                continue
        last_read = now
        out = xclip_read(env, min(0.05, max(0.01, limit - (now - start))))
        if out is None:
            lost += 1
            continue
        if out == wanted:
            seen = 1000 * (time.perf_counter() - start)
            break
    return seen, put, lost


def xclip_series(env, count, pace, repair, driver=None, owner=None):
    """`count` X copies, one every `pace` s: latencies, changes not read back
    through xclip in time, of those the ones that the Win32 clipboard held
    repaired all the same and the ones where vorlent still waited inside
    GetClipboardData for Wine's import, and reading requests that got no
    answer (each is tried again)."""
    times, missed, repaired_late, stalled, lost, servers = [], 0, 0, 0, 0, []
    for i in range(count):
        begin = time.perf_counter()
        if repair:
            data = b"http://example.com/%d/\npath" % i
            wanted = b"http://example.com/%d/path" % i
        else:
            data = wanted = b"plain text %d" % i
        seen, server, lost_now = xclip_round(env, data, wanted, pace, owner)
        lost += lost_now
        servers.append(server)
        if seen is None:
            missed += 1
            if driver is not None:
                read = driver("read")
                if read.get("owner") == "vorlent" and read.text("text") == wanted.decode():
                    repaired_late += 1
                elif read.text("holder_class") == "vorlent main window":
                    stalled += 1  # waiting in GetClipboardData for Wine's X import
        else:
            times.append(seen)
        rest = pace - (time.perf_counter() - begin)
        if rest > 0:
            time.sleep(rest)
    for server in servers:
        if server.poll() is None:
            server.kill()
        server.wait()
    return times, missed, repaired_late, stalled, lost


def print_x_latency(title, count, series):
    times, missed, late, stalled, lost = series
    if times:
        print("%s, %d changes every 0.25 s: median %.1f ms, p90 %.1f ms, p99 %.1f ms, "
              "not read back in time %d (of them: repaired on the Win32 clipboard but not yet "
              "exported %d; vorlent waiting in GetClipboardData for Wine's X import %d), "
              "reading requests without answer, tried again, %d"
              % (title, count, statistics.median(times), percentile(times, 0.9),
                 percentile(times, 0.99), missed, late, stalled, lost))
    else:
        print("%s: nothing read back" % title)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--vorlent", required=True)
    parser.add_argument("--driver", required=True)
    parser.add_argument("--idle", type=float, default=30)
    parser.add_argument("--repairs", type=int, default=5000)
    parser.add_argument("--xclip-changes", type=int, default=200)
    args = parser.parse_args()

    problems = []
    state = tempfile.mkdtemp(prefix="vorlent-measure.")
    desktop_module.start(state)
    desktop = desktop_module.Desktop(state)
    driver = vorlent = None
    try:
        log = lambda line: None  # noqa: E731
        driver = Driver(desktop, args.driver, log)
        vorlent = Vorlent(desktop, args.vorlent)
        if not driver("find", 30000, timeout=60).ok:
            raise RuntimeError("vorlent did not start")
        pid = vorlent.process.pid
        print("vorlent.exe: %d bytes" % os.path.getsize(args.vorlent))

        # Idle: nothing changes the clipboard; the driver waits in GetMessage.
        time.sleep(2)
        linux_before, win_before = linux_figures(pid), win32_figures(driver)
        time.sleep(args.idle)
        linux_after, win_after = linux_figures(pid), win32_figures(driver)
        idle_ticks = linux_after["cpu_ticks"] - linux_before["cpu_ticks"]
        idle_100ns = (win_after["kernel_100ns"] + win_after["user_100ns"] -
                      win_before["kernel_100ns"] - win_before["user_100ns"])
        print("idle %.0f s: CPU %d clock ticks (Linux /proc, 1/%d s), %d x 100 ns "
              "(GetProcessTimes)" % (args.idle, idle_ticks, os.sysconf("SC_CLK_TCK"), idle_100ns))
        if idle_ticks != 0 or idle_100ns != 0:
            problems.append("CPU used while idle")

        start_linux, start_win = linux_after, win_after
        print("after start: " + " ".join("%s=%d" % kv for kv in
                                          list(start_win.items())[:5] + list(start_linux.items())[1:]))

        reply = driver("latency", 500, timeout=600)
        print("latency, driver places a broken URL until the repair is read back, 500 changes: "
              "median %s ms, p99 %s ms, max %s ms, missed %s, wrong %s"
              % (reply["median_ms"], reply["p99_ms"], reply["max_ms"], reply["missed"],
                 reply["wrong"]))
        if not reply.ok:
            problems.append("Win32 changes missed or wrong")

        owner = SelectionOwner(desktop.env["DISPLAY"])
        reference = xclip_series(desktop.env, 20, 0.25, repair=False)[0]
        # Text vorlent leaves alone keeps the X selection with xclip: its own round trip.
        print("reference, xclip sets and reads back its own text: median %.1f ms over %d"
              % (statistics.median(reference), len(reference)))
        series = xclip_series(desktop.env, args.xclip_changes, 0.25, repair=True, driver=driver,
                              owner=owner)
        print_x_latency("latency, xclip -i of a broken URL until xclip -o reads the repair byte "
                        "for byte, read once the selection has changed hands",
                        args.xclip_changes, series)
        if series[1] or not series[0]:
            problems.append("X clipboard changes missed")
        # The same with a reader that asks the whole time: its requests reach
        # xclip while Wine imports from it, and now and then Wine's import stalls.
        print_x_latency("the same, read with xclip -o back to back from the copy on",
                        args.xclip_changes,
                        xclip_series(desktop.env, args.xclip_changes, 0.25, repair=True,
                                     driver=driver))

        reply = driver("latency", args.repairs, timeout=1800)
        if not reply.ok:
            problems.append("changes missed or wrong in the long run")
        time.sleep(1)
        end_linux, end_win = linux_figures(pid), win32_figures(driver)
        print("after %d more repairs (median %s ms): " % (args.repairs, reply["median_ms"]) +
              " ".join("%s=%d" % kv for kv in
                       list(end_win.items())[:5] + list(end_linux.items())[1:]))
        for key in ("handles", "gdi", "user", "private"):
            if end_win[key] > start_win[key]:
                problems.append("%s grew" % key)
        for key in ("rss_anon_kb", "fds"):
            if end_linux[key] > start_linux[key]:
                print("  %s grew by %d" % (key, end_linux[key] - start_linux[key]))
        if end_linux["fds"] > start_linux["fds"]:
            problems.append("descriptors grew")
        print("Wine reports handles=%d gdi=%d user=%d private=%d for another process: "
              "those counters are not filled in by Wine 8.0"
              % tuple(end_win[k] for k in ("handles", "gdi", "user", "private"))
              if not any(end_win[k] for k in ("handles", "gdi", "user", "private")) else "")

        driver("close")
        code = vorlent.exit_code(15)
        print("exit code %s" % code)
        if code != 0:
            problems.append("exit code %s" % code)
    finally:
        if driver is not None:
            driver.close()
        if vorlent is not None:
            vorlent.kill()
        desktop_module.stop(state)
        shutil.rmtree(state, ignore_errors=True)
    for problem in problems:
        print("MISSED: " + problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
