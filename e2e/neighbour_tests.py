"""e2e tests of vorlent beside other clipboard programs: a clipboard history
that reads every change, one at the head of the chain that holds the
clipboard 1 s with a polling reader beside it, a chain member that hangs,
two starts at the same moment, content marked for monitors to leave alone,
and idle CPU after a check the clipboard refused."""
import os
import time

import tray_pictures
from e2e_support import formats_of, u
from soak_tests import windows_path
from wine_client import escape

# How long the history keeps the clipboard open on each change while it
# stores the item, in ms.
HISTORY_HOLD_MS = 20


def start_history(t, listener):
    """A clipboard history in a process of its own, started before vorlent: as
    a member of the viewer chain it is vorlent's successor; as a format
    listener it hears of each change from the platform directly."""
    history = t.start_helper("[history]")
    joined = history("listen", 0) if listener else history("join", 0)
    t.must(joined.ok, "the history hears of changes: %r" % joined)
    history("eager", 0, 3, HISTORY_HOLD_MS)
    return history


def busy_reader(t, listener):
    driver = t.start_driver()
    history = start_history(t, listener)
    vorlent = t.start_vorlent()
    t.wait_tray_picture(tray_pictures.CONNECTED, "connected")
    kind = "format listener" if listener else "chain member behind vorlent"
    # One by one: each broken URL is given 1 s to be repaired.
    single = driver("burst", 20, 1000, 0, timeout=120)
    t.log("  measured: %s of 20 broken URLs repaired beside a history (%s) that holds the "
          "clipboard %d ms on each change; slowest %s ms"
          % (single["repaired"], kind, HISTORY_HOLD_MS, single["slowest_ms"]))
    t.equal(single.number("repaired"), 20, "broken URLs repaired out of 20 (missed: %s)"
            % single["missed"])
    # A burst: a change every 100 ms, whether or not the one before was
    # repaired, so that checks and tries overlap the next copy. How many are
    # repaired within those 100 ms depends on the machine's load, so that is
    # measured, not judged; what must hold is that vorlent never puts its
    # repair of an older copy over a newer one, nor the user's text back
    # where a repair could be made, and that it keeps up: the copy after the
    # burst is repaired as any copy is.
    burst = driver("burst", 100, 100, 100, timeout=300)
    t.log("  measured: %s of 100 broken URLs repaired within the 100 ms each stayed, beside "
          "the history (%s); slowest %s ms; not in time: %s"
          % (burst["repaired"], kind, burst["slowest_ms"], burst["missed"]))
    t.equal(burst.number("wrong"), 0, "repairs in the burst that were not the copy's own")
    t.equal(burst.number("unplaced"), 0, "copies of the burst the driver could not place")
    after = driver("burst", 1, 1000, 0, timeout=60)
    t.equal(after.number("repaired"), 1, "the copy after the burst repaired within 1 s")
    counts = history("counts", 0)
    t.check(counts.number("eager_checks") - counts.number("refused") >= 100,
            "the history read the clipboard on most of the 121 changes placed: %r" % counts)
    t.check(driver("close").ok, "WM_CLOSE at the end")
    t.equal(vorlent.exit_code(15), 0, "exit code")


def test_busy_reader_chain(t):
    busy_reader(t, listener=False)


def test_busy_reader_listener(t):
    busy_reader(t, listener=True)


# A history at the head of the chain that keeps the clipboard this long
# inside its notice of each copy, and a reader beside it that opens the
# clipboard every POLL_PERIOD_MS for POLL_HOLD_MS; ROUNDS copies.
HEAD_HOLD_MS = 1000
POLL_PERIOD_MS = 70
POLL_HOLD_MS = 5
ROUNDS = 20


def test_held_at_the_head(t):
    """vorlent hears of each copy while the history holds the clipboard, so
    its check is refused; its tries, beside the polling reader, must repair
    each broken URL within 1 s of the history's release."""
    driver = t.start_driver()
    vorlent = t.start_vorlent()
    t.wait_tray_picture(tray_pictures.CONNECTED, "connected")
    reader = t.start_helper("[reader]")
    t.must(reader("poll", POLL_PERIOD_MS, POLL_HOLD_MS).ok, "the reader polls the clipboard")
    history = t.start_helper("[history]")
    joined = history("head-history", HEAD_HOLD_MS)
    t.must(joined.ok, "the history joins the chain: %r" % joined)
    copies_before = joined.number("copies")  # what was there when it joined
    t.equal(driver("head")["head"], "other", "the history is the head of the chain")
    time.sleep(HEAD_HOLD_MS / 1000 + 0.2)  # its hold of the content at joining
    after = []
    for i in range(1, ROUNDS + 1):
        path = "held-at-the-head/%d" % i
        t.put(u("http://x/\r\n" + path))
        # Held, then repaired; or given up, when no repair comes in 4 s.
        held = history("head-history-round", copies_before + i, HEAD_HOLD_MS + 4000, timeout=30)
        t.check(held["held_last"] == "1", "copy %d: held by the history: %r" % (i, held))
        repaired = held.number("release_to_repair_ms")
        after.append(repaired if held.ok and repaired >= 0 else "never")
        t.equal(driver("read").text("text"), "http://x/" + path, "copy %d: the text" % i)
        time.sleep(0.1)  # vorlent's look at its own repair is done
    late = [ms for ms in after if ms == "never" or ms > 1000]
    t.log("  measured: %d copies held %d ms by the history at the head, a reader polling every "
          "%d ms beside it: repaired %s ms after the release"
          % (ROUNDS, HEAD_HOLD_MS, POLL_PERIOD_MS, ", ".join(map(str, after))))
    t.equal(len(late), 0, "broken URLs not repaired within 1 s of the release (%s)" % after)
    polled = reader("poll-counts")
    t.check(polled.number("polls") > 0 and polled.number("refused") > 0,
            "the reader read the clipboard, and met the history's holds: %r" % polled)
    t.check(driver("close").ok, "WM_CLOSE at the end")
    t.equal(vorlent.exit_code(15), 0, "exit code")


def test_hung_successor(t):
    driver = t.start_driver()
    driver("join", 0)  # behind the hung one: it hears nothing while that hangs
    successor = t.start_helper("[successor]")
    successor("join", 0)
    vorlent = t.start_vorlent()
    centre = t.wait_tray_picture(tray_pictures.CONNECTED, "connected")
    t.put(u("http://x/\r\nbefore"))
    t.check(driver("wait-owner", 5000).ok, "repairs while the successor answers")

    successor.send("hang", 60000)
    time.sleep(0.3)
    for label in ("just hung", "hung for over 5 s"):
        if label != "just hung":
            time.sleep(5)  # past the 5 s after which the platform counts it as hung
        t.put(u("http://x/\r\n" + label.replace(" ", "-")))
        owner = driver("wait-owner", 5000)
        t.log("  measured: repaired %s ms after the change, the successor %s"
              % (owner["ms"], label))
        t.check(owner.ok and int(owner["ms"]) <= 2000,
                "the next change is repaired within 2 s, the successor %s: %r" % (label, owner))
        t.equal(driver("read").text("text"), "http://x/" + label.replace(" ", "-"),
                "text after the repair")

    # The menu, and Quit in it, while the successor still hangs.
    t.screen.xdotool("mousemove", centre[0], centre[1], "click", 3)
    t.must(driver("menu", 5000).ok, "a right press opens the menu while the successor hangs")
    t.screen.xdotool("key", "q")
    t.equal(vorlent.exit_code(15), 0, "exit code after \"&Quit\" while the successor hangs")
    t.wait_tray_empty()

    hung = successor("wake", timeout=10)  # the reply is the hang's own
    t.check(hung.ok and hung["woken"] == "1", "the successor was hung all along: %r" % hung)
    # vorlent handed it on when it left: the woken successor is the head and
    # passes changes on to the driver's window behind it (once it has caught
    # up with the notifications that waited for it).
    time.sleep(1)
    before = t.draws(0)
    t.put(u("after the hang"))
    t.quiet_draws(0, before + 1, "the member behind the successor hears the next change")


def test_two_starts(t):
    driver = t.start_driver()
    exe = escape(windows_path(t.vorlent_exe))
    for attempt in range(1, 4):
        two = driver("start-two", exe, 15000, timeout=60)
        t.must(two.ok, "try %d: one of two vorlent.exe started at the same moment shows a box: "
               "%r" % (attempt, two))
        t.equal((two.text("caption"), two.text("text")), ("Error", "vorlent is already executed."),
                "try %d: caption and text of the box" % attempt)
        t.equal((two["loser_ended"], two["loser_exit"]), ("1", "0"),
                "try %d: the instance with the box ends with exit code 0" % attempt)
        t.equal((two["survivor_runs"], two["window_pid"], two["main_windows"], two["second_box"]),
                ("1", two["survivor_pid"], "1", "0"),
                "try %d: the other runs on, alone, with no box" % attempt)
        t.wait_tray_picture(tray_pictures.CONNECTED, "survivor-%d" % attempt)
        t.put(u("ttp://x/try-%d" % attempt))
        t.check(driver("wait-owner", 5000).ok, "try %d: the survivor repairs" % attempt)
        t.check(driver("close").ok, "try %d: WM_CLOSE to the survivor" % attempt)
        t.equal(driver("survivor-exit", 15000)["exit"], "0", "try %d: its exit code" % attempt)
        t.wait_tray_empty()


# The registered formats by which a program asks clipboard monitors and
# histories to leave its content alone, or keeps it out of the history or
# the cloud: the last two hold a DWORD, 0 to refuse and nonzero to allow;
# the first counts by its presence. (mark, value, repaired)
EXCLUDE = "ExcludeClipboardContentFromMonitorProcessing"
MARK_CASES = [(EXCLUDE, 0, False), (EXCLUDE, 1, False),
              ("CanIncludeInClipboardHistory", 0, False), ("CanIncludeInClipboardHistory", 1, True),
              ("CanUploadToCloudClipboard", 0, False), ("CanUploadToCloudClipboard", 1, True)]


def test_privacy_marks(t):
    driver = t.start_driver()
    driver("join", 0)
    vorlent = t.start_vorlent()
    driver("wait-draws", 0, 1, 5000)
    count = t.draws()
    for mark, value, repaired in MARK_CASES:
        what = "%s=%d" % (mark, value)
        # A text of its own for each case: the same text right after its
        # repair would be kept as it came back.
        given = "http://x/\r\n%s-%d" % (mark, value)
        t.put(u(given), "mark:%s=%d" % (mark, value), "a:ansi-" + mark)
        if repaired:
            t.check(driver("wait-owner", 5000).ok, what + ": repaired")
            count = t.quiet_draws(0, count + 2, what + ": the change and its repair")
            read = driver("read")
            t.equal((read["owner"], read.text("text")),
                    ("vorlent", "http://x/%s-%d" % (mark, value)),
                    what + ": owner and text")
            t.check("r:" + mark not in formats_of(read),
                    "%s: the mark went with the replaced content: %s" % (what, read["formats"]))
            continue
        count = t.quiet_draws(0, count + 1, what + ": one notification, no replacement")
        read = driver("read")
        t.equal((read["owner"], read.text("text"), read.text("atext")),
                ("driver", given, "ansi-" + mark), what + ": owner, text and CF_TEXT as placed")
        t.check("r:" + mark in formats_of(read) and "1" in formats_of(read),
                "%s: the mark and every format kept: %s" % (what, read["formats"]))
        # The same URL without the mark is repaired: the mark alone made the difference.
        t.put(u(given))
        t.check(driver("wait-owner", 5000).ok, what + ": without the mark, the URL is repaired")
        count = t.quiet_draws(0, count + 2, what + ": the unmarked URL and its repair")
    t.check(driver("close").ok, "WM_CLOSE at the end")
    t.equal(vorlent.exit_code(15), 0, "exit code")


def cpu_ticks(pid):
    """User and system CPU of the Linux process, in clock ticks, its ended
    threads included."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def thread_runtimes(pid):
    """The time each thread of the Linux process has run, in ns, by thread id."""
    runtimes = {}
    for tid in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, tid)) as f:
                runtimes[tid] = int(f.read().split()[0])
        except OSError:
            pass  # ended meanwhile: its time is in the process's ticks
    return runtimes


def win32_cpu(driver):
    reply = driver("counters")
    return int(reply["kernel_100ns"]) + int(reply["user_100ns"])


IDLE_SECONDS = 8


def test_idle_after_refusal(t):
    driver = t.start_driver()
    vorlent = t.start_vorlent()
    t.wait_tray_picture(tray_pictures.CONNECTED, "connected")
    # The driver keeps the clipboard open right after the change: for 1 s,
    # vorlent's later tries get it after the release; for 3 s, longer than
    # vorlent goes on trying (2.5 s), the check is given up.
    held = t.put("hold:1000", u("http://x/\r\nheld-1-s"))
    t.equal((held["held"], held["held_owner"]), ("1", "driver"),
            "held 1 s with the broken URL still the driver's at the release")
    owner = driver("wait-owner", 2000)
    t.log("  measured: a check refused for 1 s repaired %s ms after the release" % owner["ms"])
    t.check(owner.ok, "a check refused for 1 s is tried again after the release: %r" % owner)
    t.equal(driver("read").text("text"), "http://x/held-1-s", "text after the retried check")
    given = "http://x/\r\nrefused"
    held = t.put("hold:3000", u(given))
    t.equal(held["held_owner"], "driver", "held 3 s, unrepaired at the release")
    time.sleep(0.5)
    read = driver("read")
    t.equal((read["owner"], read.text("text")), ("driver", given),
            "a check refused for longer than vorlent tries is given up: owner and text")
    pid = vorlent.process.pid
    time.sleep(1)
    ticks, runtimes, cpu = cpu_ticks(pid), thread_runtimes(pid), win32_cpu(driver)
    time.sleep(IDLE_SECONDS)
    ticks, cpu = cpu_ticks(pid) - ticks, win32_cpu(driver) - cpu
    after = thread_runtimes(pid)
    ran = sum(after[tid] - runtimes[tid] for tid in after if tid in runtimes)
    t.log("  measured: idle %d s after a given-up check: %d clock ticks (Linux /proc, 1/%d s), "
          "%d ns run by its %d threads (schedstat), %d x 100 ns (GetProcessTimes)"
          % (IDLE_SECONDS, ticks, os.sysconf("SC_CLK_TCK"), ran, len(after), cpu))
    t.equal((ticks, ran, sorted(after)), (0, 0, sorted(runtimes)),
            "CPU ticks, ns run and threads while idle after the given-up check")
    if cpu:
        # Seen now and then under Wine 8: one 10 ms step of GetProcessTimes for
        # another process while none of its threads ran by the kernel's count.
        t.log("  note: Wine's GetProcessTimes moved by %d x 100 ns although no thread ran" % cpu)
    t.put(u(given))
    t.check(driver("wait-owner", 5000).ok, "the next change is repaired as usual")
    t.check(driver("close").ok, "WM_CLOSE at the end")
    t.equal(vorlent.exit_code(15), 0, "exit code")


def test_repair_beside_a_poller_on_a_beat(t):
    """A benchmark, not a check of speed: beside a reader that opens the
    clipboard for 10 ms on a 20 ms beat, 20 broken URLs; it reports how soon
    each was repaired, the slowest of them in particular. A copy is made
    while the reader lets the clipboard be; a member in front of vorlent
    works 10 ms on each notice, so that vorlent's look comes about when the
    reader looks again. The check is only that each is repaired before the
    tries give up (2.5 s)."""
    driver = t.start_driver()
    vorlent = t.start_vorlent()
    t.wait_tray_picture(tray_pictures.CONNECTED, "connected")
    front = t.start_helper("[front]")
    t.must(front("member", "join", 0).ok and front("member", "slow", 0, 10).ok,
           "a member that works 10 ms on each notice joins in front")
    reader = t.start_helper("[reader]")
    t.must(reader("poll", 20, 10, "beat").ok, "the reader polls the clipboard")
    repair_ms = []
    for i in range(20):
        t.put(u("http://x/\r\nbeat-%d" % i))
        owner = driver("wait-owner", 5000)
        t.check(owner.ok and int(owner["ms"]) <= 2500, "copy %d repaired: %r" % (i, owner))
        if owner.ok:
            repair_ms.append(int(owner["ms"]))
        t.equal(driver("read").text("text"), "http://x/beat-%d" % i, "copy %d: the text" % i)
        time.sleep(0.1)
    ms = sorted(repair_ms)
    polled = reader("poll-counts")
    t.log("  measured: beside a reader holding the clipboard 10 ms on a 20 ms beat (%d polls,"
          " %d refused): %d of 20 repaired, %s ms after the copy (median %s, slowest %s)"
          % (polled.number("polls"), polled.number("refused"), len(ms), ", ".join(map(str, ms)),
             ms[len(ms) // 2] if ms else "-", ms[-1] if ms else "-"))
    t.equal(len(ms), 20, "broken URLs repaired")
    t.check(driver("close").ok, "WM_CLOSE at the end")
    t.equal(vorlent.exit_code(15), 0, "exit code")


TESTS = {
    "busy_reader_chain": test_busy_reader_chain,
    "busy_reader_listener": test_busy_reader_listener,
    "held_at_the_head": test_held_at_the_head,
    "hung_successor": test_hung_successor,
    "two_starts": test_two_starts,
    "privacy_marks": test_privacy_marks,
    "idle_after_refusal": test_idle_after_refusal,
    "repair_beside_a_poller_on_a_beat": test_repair_beside_a_poller_on_a_beat,
}
