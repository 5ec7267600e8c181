#!/usr/bin/env python3
"""What vorlent costs beside what a Linux user would use instead, measured in
one run on a private X display (Xvfb) with its own Wine prefix:

- X clipboard round trip: `xclip -i` of a broken URL until `xclip -o` reads
  the repaired one, one change every 0.25 s, for vorlent.exe under Wine, for
  CopyQ (Debian's general clipboard manager) with an automatic command doing
  the same repair, for a shell loop that polls the clipboard every 100 ms
  with xclip, and for the floor: xclip setting and reading back text with no
  repairer. The four take turns, a block of changes each, round after round.
- Idle CPU ticks over --idle seconds, and private memory, of vorlent's
  process and of CopyQ's processes.
- Start-up time to the tray icon, vorlent.exe beside a minimal tray program
  (--minimal-tray), taking turns.

    latency_compare.py --vorlent EXE [--minimal-tray EXE] [--rounds 11]
                       [--changes 20] [--idle 30] [--starts 5]

Run it through bench/latency_compare.sh, which builds what it needs. A
change not read back repaired within the 0.25 s pace counts as missed."""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True
sys.stdout.reconfigure(line_buffering=True)
E2E = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e")
sys.path.insert(0, E2E)

import desktop as desktop_module  # noqa: E402
from measure import SelectionOwner, percentile, xclip_round  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from clipboard_peers import copyq_env, start_copyq, start_poll_loop, stop_copyq  # noqa: E402

PACE = 0.25

def process_tree(pid):
    """pid and every descendant of it."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as f:
                    parent = int(f.read().rsplit(")", 1)[1].split()[1])
            except OSError:
                continue
            children.setdefault(parent, []).append(int(entry))
    found, todo = [], [pid]
    while todo:
        current = todo.pop()
        found.append(current)
        todo += children.get(current, [])
    return found


def cpu_ticks(pids):
    total = 0
    for pid in pids:
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        total += int(fields[11]) + int(fields[12])
    return total


def private_kb(pids):
    """Private memory (clean and dirty pages no other process maps), in kB."""
    total = 0
    for pid in pids:
        with open("/proc/%d/smaps_rollup" % pid) as f:
            for line in f:
                key, _, value = line.partition(":")
                if key in ("Private_Clean", "Private_Dirty"):
                    total += int(value.split()[0])
    return total


class Repairer:
    """One way of repairing the X clipboard, started and stopped per turn."""

    def __init__(self, name, start, stop=None):
        self.name, self.start_fn, self.stop_fn = name, start, stop
        self.process = None
        self.times, self.missed = [], 0

    def start(self):
        self.process = self.start_fn() if self.start_fn else None

    def stop(self):
        if self.stop_fn:
            self.stop_fn()
        if self.process is not None:
            if self.process.poll() is None:
                self.process.terminate()
                try:
                    self.process.wait(10)
                except subprocess.TimeoutExpired:
                    self.process.kill()
                    self.process.wait()
            self.process = None


def change(env, owner, number, repair):
    """One change: the time in ms until xclip reads the expected text, or None."""
    if repair:
        data = b"  http://example.com/%d/\npath" % number
        wanted = b"http://example.com/%d/path" % number
    else:
        data = wanted = b"plain text %d" % number
    begin = time.perf_counter()
    seen, server, _ = xclip_round(env, data, wanted, PACE, owner, hands=2 if repair else 1)
    rest = PACE - (time.perf_counter() - begin)
    if rest > 0:
        time.sleep(rest)
    return seen, server


def ready(env, owner, number):
    """Waits (up to 20 s) until the repairer repairs a change: it has started."""
    deadline = time.time() + 20
    while time.time() < deadline:
        seen, server = change(env, owner, number, True)
        server.kill()
        server.wait()
        if seen is not None:
            return True
    return False


def summary(repairer, floor=None):
    times = repairer.times
    count = len(times) + repairer.missed
    if not times:
        return "| %s | | | | %d of %d |" % (repairer.name, repairer.missed, count)
    median = statistics.median(times)
    ratio = " (%.2f x the floor)" % (median / floor) if floor else ""
    return "| %s | %.1f ms%s | %.1f ms | %.1f ms | %d of %d |" % (
        repairer.name, median, ratio, percentile(times, 0.9), percentile(times, 0.99),
        repairer.missed, count)


def idle_and_memory(name, pid, seconds):
    time.sleep(2)
    pids = process_tree(pid)
    before = cpu_ticks(pids)
    time.sleep(seconds)
    ticks = cpu_ticks(pids) - before
    memory = private_kb(pids)
    print("%s: idle %.0f s: %d CPU ticks (1/%d s) in %d processes; private memory %d kB"
          % (name, seconds, ticks, os.sysconf("SC_CLK_TCK"), len(pids), memory))
    return ticks, memory


def tray_visible(env):
    out = subprocess.run(["xwininfo", "-name", "Wine System Tray"], env=env,
                         capture_output=True, text=True).stdout
    return "IsViewable" in out


def start_up(desktop, exe):
    """Seconds from `wine exe` to Wine's tray window showing the icon."""
    desktop.end_wine()
    begin = time.perf_counter()
    process = subprocess.Popen(["wine", exe], env=desktop.env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    seen = None
    while time.perf_counter() - begin < 30:
        if tray_visible(desktop.env):
            seen = time.perf_counter() - begin
            break
        time.sleep(0.005)
    process.kill()
    process.wait()
    desktop.end_wine()
    return seen


def latency_turns(args, env, owner, repairers):
    """The repairers' turns, round after round; False when one did not start."""
    number = 0
    for round_number in range(args.rounds):
        for repairer in repairers:
            repairer.start()
            floor = repairer.start_fn is None
            if not floor and not ready(env, owner, 10 ** 6 + number):
                print("%s did not start" % repairer.name)
                repairer.stop()
                return False
            servers = []
            for _ in range(args.changes):
                number += 1
                seen, server = change(env, owner, number, not floor)
                servers.append(server)
                if seen is None:
                    repairer.missed += 1
                else:
                    repairer.times.append(seen)
            repairer.stop()
            for server in servers:
                if server.poll() is None:
                    server.kill()
                server.wait()
        print("round %d of %d done" % (round_number + 1, args.rounds))

    floor = statistics.median(repairers[3].times)
    print("\nX clipboard round trip, %d rounds of %d changes each, one every %.2f s:"
          % (args.rounds, args.changes, PACE))
    print("| repairer | median | p90 | p99 | missed |")
    print("|---|---|---|---|---|")
    for repairer in repairers[:3]:
        print(summary(repairer, floor))
    print(summary(repairers[3]))
    vorlent_median = statistics.median(repairers[0].times)
    for repairer in repairers[1:3]:
        print("%s: %.2f times vorlent's median"
              % (repairer.name, statistics.median(repairer.times) / vorlent_median))
    return True


def idle_beside_copyq(args, desktop, owner, start_vorlent, cq_env):
    process = start_vorlent()
    ready(desktop.env, owner, 2 * 10 ** 6)
    vorlent = idle_and_memory("vorlent.exe (its Wine process)", process.pid, args.idle)
    desktop.end_wine()
    process.wait()
    server = start_copyq(cq_env)
    ready(desktop.env, owner, 3 * 10 ** 6)
    copyq = idle_and_memory("CopyQ (server and its clipboard monitor)", server.pid, args.idle)
    stop_copyq(cq_env)
    server.wait(30)
    print("private memory: CopyQ %.1f times vorlent's" % (copyq[1] / vorlent[1]))


def start_up_beside_minimal(args, desktop):
    """Start-up times, the two programs taking turns."""
    times = {"vorlent.exe": [], "minimal tray program": []}
    for _ in range(args.starts):
        times["vorlent.exe"].append(start_up(desktop, args.vorlent))
        times["minimal tray program"].append(start_up(desktop, args.minimal_tray))
    for name, values in times.items():
        print("start-up to the tray icon, %s: %s s" % (
            name, " ".join("%.2f" % v if v is not None else "none" for v in values)))
    if all(v is not None for values in times.values() for v in values):
        ours, minimal = (statistics.median(v) for v in times.values())
        print("start-up: vorlent.exe median %.2f s, minimal tray program %.2f s, ratio %.2f"
              % (ours, minimal, ours / minimal))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--vorlent", required=True)
    parser.add_argument("--minimal-tray")
    parser.add_argument("--rounds", type=int, default=11)
    parser.add_argument("--changes", type=int, default=20)
    parser.add_argument("--idle", type=float, default=30)
    parser.add_argument("--starts", type=int, default=5)
    args = parser.parse_args()
    for tool in ("copyq", "xclip", "xwininfo", "wine", "Xvfb"):
        if shutil.which(tool) is None:
            print("%s is missing (bash scripts/setup.sh test; apt-get install copyq)" % tool)
            return 2

    state = tempfile.mkdtemp(prefix="vorlent-compare.")
    desktop_module.start(state)
    desktop = desktop_module.Desktop(state)
    env = desktop.env
    cq_env = copyq_env(env, os.path.join(state, "copyq-home"))
    try:
        owner = SelectionOwner(env["DISPLAY"])

        def start_vorlent():
            return subprocess.Popen(["wine", args.vorlent], env=env, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL)

        repairers = [
            Repairer("vorlent.exe under Wine", start_vorlent, desktop.end_wine),
            Repairer("CopyQ, automatic command", lambda: start_copyq(cq_env),
                     lambda: stop_copyq(cq_env)),
            Repairer("shell loop, xclip every 100 ms", lambda: start_poll_loop(env)),
            Repairer("floor: xclip alone, no repairer", None),
        ]
        if not latency_turns(args, env, owner, repairers):
            return 1
        print()
        idle_beside_copyq(args, desktop, owner, start_vorlent, cq_env)
        if args.minimal_tray:
            print()
            start_up_beside_minimal(args, desktop)
    finally:
        stop_copyq(cq_env)
        desktop_module.stop(state)
        shutil.rmtree(state, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
