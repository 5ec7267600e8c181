"""The soak under Wine: many clipboard changes, each checked by the driver
against the model of the repair (tests/text/joined_model.h), mixed with
switches, second starts and chain members joining and leaving, and no growth
of vorlent's process over the run."""
import os
import random

import tray_pictures
import url_cases
from wine_client import escape


def soak_texts(seed=7, count=400):
    """The texts of the repair cases plus generated ones."""
    rng = random.Random(seed)
    starts = ["http://", "https://", "ttp://", "ttps://", "htt", "h", "HTTP://", "ftp://",
              "see ", ""]
    pieces = ["a", "b", "x", "/", ".", "?", "=", "&", "%20", "-", "\u00e4", "\u4e2d",
              "\r\n", "\n", "\r", "\\\r\n", "\\", " ", "\t", "\u00a0", "\u3000", "\u0085",
              "\u2003", "\uffff"]
    texts = [case.given for case in url_cases.CASES]
    for _ in range(count):
        text = rng.choice(["", " ", "\r\n", "\t "]) + rng.choice(starts)
        text += "".join(rng.choice(pieces) for _ in range(rng.randint(0, 12)))
        texts.append(text)
    return texts


def write_texts(path, texts):
    with open(path, "w") as f:
        for text in texts:
            f.write(escape(text) + "\n")


def linux_figures(pid):
    status = {}
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            key, _, value = line.partition(":")
            status[key] = value.strip()
    return {"rss_anon_kb": int(status["RssAnon"].split()[0]),
            "vm_data_kb": int(status["VmData"].split()[0]),
            "fds": len(os.listdir("/proc/%d/fd" % pid))}


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def test_soak(t):
    changes = int(os.environ.get("VORLENT_SOAK_CHANGES", "20000"))
    texts = soak_texts()
    case_file = os.path.join(t.screen.artifacts, "soak-texts.txt")
    write_texts(case_file, texts)
    t.log("  %d texts" % len(texts))

    driver = t.start_driver()
    driver("join", 0)
    vorlent = t.start_vorlent()
    t.wait_tray_picture(tray_pictures.CONNECTED, "connected")
    exe = escape(windows_path(t.vorlent_exe))
    cases_arg = escape(windows_path(case_file))

    # A short run first, so that what Wine allocates once is in the baseline.
    warm = driver("soak", cases_arg, 500, exe, 200, 300, 100, timeout=600)
    t.check(warm.ok, "warm-up soak: %r" % warm)
    before_win, before_linux = driver("counters"), linux_figures(vorlent.process.pid)

    run = driver("soak", cases_arg, changes, exe, timeout=3600)
    t.check(run.ok, "soak of %d changes: %r" % (changes, run))
    after_win, after_linux = driver("counters"), linux_figures(vorlent.process.pid)
    counters = ("handles", "gdi", "user", "private")
    if any(int(before_win[key]) or int(after_win[key]) for key in counters):
        for key in counters:
            t.check(int(after_win[key]) <= int(before_win[key]),
                    "%s read by the driver: %s before, %s after" % (key, before_win[key],
                                                                    after_win[key]))
    else:
        t.log("  note: Wine reports 0 handles, GDI and USER objects and private bytes for "
              "another process; the Linux process's figures stand in")
    t.check(after_linux["fds"] <= before_linux["fds"], "descriptors of the process: %d, %d"
            % (before_linux["fds"], after_linux["fds"]))
    # Wine fills in none of the Win32 memory counters for another process;
    # the anonymous memory of the Linux process stands in for private bytes.
    t.check(after_linux["rss_anon_kb"] <= before_linux["rss_anon_kb"] + 64,
            "anonymous memory of the process (kB): %d before, %d after"
            % (before_linux["rss_anon_kb"], after_linux["rss_anon_kb"]))
    t.log("  figures: before %r %r; after %r %r" % (before_win, before_linux, after_win,
                                                     after_linux))
    t.check(driver("close").ok, "WM_CLOSE at the end")
    t.equal(vorlent.exit_code(15), 0, "exit code at the end of the soak")
    t.wait_tray_empty()


TESTS = {"soak": test_soak}
