"""e2e tests of vorlent's place in a viewer chain that other programs break: a
member in front of it that crashes, one that swallows every notice, and a
chain message that names vorlent as its own follower."""
import tray_pictures
from e2e_support import u

# How soon after the change a broken URL must be repaired when the chain no
# longer reaches vorlent, in ms.
HEALED_WITHIN_MS = 1000


def repaired_in_time(t, driver, label):
    """Places a broken URL and checks that vorlent repairs it in time; the ms it took."""
    t.put(u("http://x/\r\n" + label))
    owner = driver("wait-owner", 5000)
    t.log("  measured: %s: repaired %s ms after the change" % (label, owner["ms"]))
    t.check(owner.ok and int(owner["ms"]) <= HEALED_WITHIN_MS,
            "%s: repaired within %d ms: %r" % (label, HEALED_WITHIN_MS, owner))
    t.equal(driver("read").text("text"), "http://x/" + label, label + ": text after the repair")
    return int(owner["ms"])


def test_chain_head_killed(t):
    driver = t.start_driver()
    driver("join", 0)  # before vorlent: vorlent's successor
    vorlent = t.start_vorlent()
    t.wait_tray_picture(tray_pictures.CONNECTED, "connected")
    head = t.start_helper("[head]")
    head("join", 0)  # after vorlent: the head, in front of it
    t.equal(head("head")["head"], "viewer0", "the other program heads the chain")
    before = t.draws(0)
    repaired_in_time(t, driver, "through-the-head")
    # The repair's own notice travels through the head too: the head is ended
    # only once it has passed that on, so that no notice is in flight then.
    t.quiet_draws(0, before + 2, "the member behind vorlent heard of the change and the repair")

    t.must(head("die").ok, "the program at the head is ended without leaving the chain")
    head.process.wait(timeout=10)
    t.equal(driver("head")["head"], "none", "the chain has no head once that program is gone")
    before = t.draws(0)
    repaired_in_time(t, driver, "after-the-crash")
    # vorlent's notice of joining again, passed on, and that of its repair.
    t.quiet_draws(0, before + 2, "the member behind vorlent heard of the change and the repair")
    t.equal(driver("head")["head"], "vorlent", "vorlent heads the chain again")

    before = t.draws(0)
    ms = repaired_in_time(t, driver, "healed")
    t.quiet_draws(0, before + 2, "the member behind vorlent hears the next change and its repair")
    t.check(ms < 300, "the healed chain brings the next change at once, not the watchdog: %d ms"
            % ms)
    t.check(driver("close").ok, "WM_CLOSE at the end")
    t.equal(vorlent.exit_code(15), 0, "exit code")
    t.equal(driver("head")["head"], "viewer0", "vorlent handed the chain on as it left")


def test_chain_head_swallows(t):
    driver = t.start_driver()
    driver("join", 0)
    vorlent = t.start_vorlent()
    centre = t.wait_tray_picture(tray_pictures.CONNECTED, "connected")
    head = t.start_helper("[head]")
    head("join", 0)
    head("swallow", 0)  # it lives, and passes no change on
    before, head_before = t.draws(0), head("counts", 0).number("draws")
    for i in range(3):
        repaired_in_time(t, driver, "swallowed-%d" % i)
        ping = driver("ping", 1000)
        t.log("  measured: vorlent answered a sent WM_NULL in %s ms" % ping["ms"])
        t.check(ping.ok and int(ping["ms"]) <= 100,
                "no circle through vorlent: it answers a sent WM_NULL at once: %r" % ping)
    t.equal(head("head")["head"], "viewer0", "vorlent did not join again in front of a live head")
    t.equal(head("counts", 0).number("draws"), head_before + 6,
            "the head heard of the three changes and their repairs")
    t.equal(t.draws(0), before, "nothing passes the head to the member behind vorlent")
    t.screen.xdotool("mousemove", centre[0], centre[1], "click", 3)
    t.must(driver("menu", 5000).ok, "a right press opens the menu")
    t.screen.xdotool("key", "q")
    t.equal(vorlent.exit_code(15), 0, "exit code after \"&Quit\"")
    t.wait_tray_empty()


def test_forged_follower(t):
    driver = t.start_driver()
    driver("join", 0)  # vorlent's successor
    vorlent = t.start_vorlent()
    t.wait_tray_picture(tray_pictures.CONNECTED, "connected")
    count = t.draws(0)
    t.must(driver("forge-follower", 0).ok,
           "WM_CHANGECBCHAIN sent to vorlent: its successor leaves, vorlent itself follows")
    steps = [
        ("a broken URL: the change and the repair", u("http://x/\r\nforged"), 2),
        ("other text: the change only", u("plain words"), 1),
        ("a broken URL again", u("ttp://x/forged-again"), 2),
    ]
    for what, arg, notices in steps:
        t.put(arg)
        count = t.quiet_draws(0, count + notices, "the successor after " + what)
    t.equal(driver("read").text("text"), "http://x/forged-again", "text after the last repair")
    t.check(driver("ping", 1000).ok, "vorlent answers a sent WM_NULL")
    t.check(driver("close").ok, "WM_CLOSE at the end")
    t.equal(vorlent.exit_code(15), 0, "exit code")
    t.equal(driver("head")["head"], "viewer0", "vorlent handed the chain on to its successor")
    t.put(u("after the end"))
    t.quiet_draws(0, count + 1, "the successor hears the change after vorlent ended")


TESTS = {
    "chain_head_killed": test_chain_head_killed,
    "chain_head_swallows": test_chain_head_swallows,
    "forged_follower": test_forged_follower,
}
