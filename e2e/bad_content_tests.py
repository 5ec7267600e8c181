"""e2e test of what other programs may put on the clipboard that breaks the
rules of CF_UNICODETEXT: vorlent leaves it alone or repairs it correctly,
keeps running, and the next change is handled as usual."""
import os
import time

from e2e_support import u


def raw(data):
    return "raw:" + data.hex()


def utf16(text):
    return text.encode("utf-16-le")


BIG_UNITS = 64 * 1024 * 1024 // 2  # the driver's big:64 block, terminator included
BIG_REPAIRED_LEN = BIG_UNITS - 1 - 2  # its CR LF removed

# (what, put arguments, the text after the check: None when left alone).
# SetClipboardData makes the last unit of a CF_UNICODETEXT block NUL on
# Windows and Wine (the platform suite's UnitsWithoutTerminatorReachTheReader),
# so a text without a terminator loses its last unit. Of an odd-sized block
# without a NUL, Wine keeps the whole units as given (the half unit at the
# end is no unit vorlent reads), so no NUL ends the text and it is left
# alone. The held clipboard is outlasted by vorlent's tries.
CASES = [
    ("no terminator", [raw(utf16("http://x/\r\ny"))], "http://x/"),
    ("odd size, NUL inside", [raw(utf16("http://x/\r\ny\0") + b"A")], "http://x/y"),
    ("odd size, no NUL", [raw(utf16("http://x/\r\ny") + b"A")], None),
    ("zero bytes", [raw(b"")], None),
    ("a NUL alone", [raw(b"\0\0")], None),
    ("lone high surrogate", [u("http://x/\ud800\r\ny")], "http://x/\ud800y"),
    ("lone low surrogate first", [u("\udc00http://x/\r\ny")], None),
    ("0xFFFF inside", [u("http://x/\uffff\r\ny")], "http://x/\uffffy"),
    ("U+3000 ends the URL", [u("http://x/y\u3000z")], "http://x/y"),
    ("U+3000 before the URL", [u("\u3000\u3000http://x/y")], "http://x/y"),
    ("an owner that never renders", ["norender"], None),
    ("another program holds the clipboard open", ["hold:400", u("http://x/\r\nheld")],
     "http://x/held"),
    ("64 MiB", ["big:64"], "big"),
]


def linux_figures(pid):
    with open("/proc/%d/status" % pid) as f:
        status = dict(line.split(":", 1) for line in f if ":" in line)
    return {"rss_anon_kb": int(status["RssAnon"].split()[0]),
            "fds": len(os.listdir("/proc/%d/fd" % pid))}


def test_bad_content(t):
    driver = t.start_driver()
    driver("join", 0)
    vorlent = t.start_vorlent()
    pid = driver("find", 1000)["pid"]
    count = t.draws()
    before = linux_figures(vorlent.process.pid)
    for what, args, expected in CASES:
        placed = driver("put", *args, timeout=120)
        if not placed.ok:
            # The platform refused the block: nothing reached the clipboard.
            t.log("  note: %s: the platform refused the block: %r" % (what, placed))
        if placed.get("held") == "1":
            t.equal(placed.get("held_owner"), "driver", what + ": not repaired while held")
        # Placed again when a check got the clipboard before the driver could
        # hold it: each lost placement was a change, and some a repair too,
        # followed by another broken URL and its repair, which tell the
        # placement again from the replaced text coming back.
        lost = int(placed.get("tries", "1")) - 1
        count += lost + 3 * int(placed.get("lost_repaired", "0"))
        big = expected == "big"
        driver("wait-draws", 0, count + 1, 5000)
        if expected is not None:
            driver("wait-owner", 30000 if big else 1000, timeout=60)
        time.sleep(0.3)
        read = driver("read", timeout=120)
        repaired = read.get("owner") == "vorlent"
        count += 2 if repaired else 1
        if big:
            t.check(repaired and read.number("len") == BIG_REPAIRED_LEN and
                    read.text("text").startswith("http://x/yyyy") and
                    read.text("tail") == "y" * 16,
                    "%s: repaired, %s units (want %d): %s" % (what, read.get("len"),
                                                             BIG_REPAIRED_LEN,
                                                             read.line[:200]))
        else:
            outcome = read.text("text") if repaired else None
            t.equal(outcome, expected, "%s: the text after the check (owner %s)"
                    % (what, read.get("owner")))
        t.equal(t.draws(), count, what + ": notifications (the change, and the repair if any)")
        # vorlent runs on and handles the next change as usual.
        t.put(u("ttp://next/%d" % len(what)))
        t.check(driver("wait-owner", 5000).ok, what + ": the next change is repaired")
        count = t.quiet_draws(0, count + 2, what + ": notifications of the next change")
        t.equal(driver("find", 1000)["pid"], pid, what + ": the same vorlent process runs")
    after = linux_figures(vorlent.process.pid)
    t.log("  figures of the Linux process: before %r, after %r" % (before, after))
    t.check(after["fds"] <= before["fds"], "descriptors: %d before, %d after"
            % (before["fds"], after["fds"]))
    driver("close")
    t.equal(vorlent.exit_code(15), 0, "exit code")


TESTS = {"bad_content": test_bad_content}
