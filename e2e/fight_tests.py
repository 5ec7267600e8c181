"""e2e test of a program that puts its own text back whenever vorlent has
repaired it, found out by a poll of the clipboard's sequence number every
10 ms: vorlent repairs each of its texts once and then leaves it, and is
idle once the fight is over."""
import os
import time

from neighbour_tests import cpu_ticks, thread_runtimes
from e2e_support import u
from wine_client import escape

FIGHT_SECONDS = 10
POLL_MS = 10
IDLE_SECONDS = 5
# Two texts, each fought over for half the time.
TEXTS = ["http://example.com/fight/\r\none", "ttps://example.org/two/\r\nlines?x=1"]


def test_fight_by_polling(t):
    driver = t.start_driver()
    driver("join", 0)
    vorlent = t.start_vorlent()
    driver("wait-draws", 0, 1, 5000)
    fighter = t.start_helper("fighter")
    draws = t.draws()
    each_ms = FIGHT_SECONDS * 1000 // len(TEXTS)
    fight = fighter("fight", POLL_MS, each_ms, *[escape(text) for text in TEXTS],
                    timeout=FIGHT_SECONDS + 60)
    heard = t.draws() - draws
    t.log("  measured: %d s beside a program that undoes every repair from a %d ms poll: %r; "
          "the chain behind vorlent heard %d notices" % (FIGHT_SECONDS, POLL_MS, fight, heard))
    t.check(fight.ok, "the fight ran: %r" % fight)
    for index in range(1, len(TEXTS) + 1):
        t.equal((fight.number("undone_%d" % index), fight.number("kept_%d" % index)), (1, 1),
                "text %d: vorlent's repairs that the program undid, and its text kept at the end"
                % index)
    # Each text: the program's copy, vorlent's repair, the text put back.
    t.check(heard <= 3 * len(TEXTS) * 2, "notices the chain heard are bounded: %d" % heard)

    pid = vorlent.process.pid
    time.sleep(1)
    ticks, runtimes = cpu_ticks(pid), thread_runtimes(pid)
    time.sleep(IDLE_SECONDS)
    ticks = cpu_ticks(pid) - ticks
    after = thread_runtimes(pid)
    ran = sum(after[tid] - runtimes[tid] for tid in after if tid in runtimes)
    t.log("  measured: idle %d s after the fight: %d clock ticks (Linux /proc, 1/%d s), %d ns run"
          % (IDLE_SECONDS, ticks, os.sysconf("SC_CLK_TCK"), ran))
    t.equal((ticks, ran), (0, 0), "CPU ticks and ns run by vorlent once the fight is over")

    t.put(u("http://example.com/after/\r\nthe-fight"))
    t.check(driver("wait-owner", 5000).ok, "a copy after the fight is repaired as usual")
    t.check(driver("close").ok, "WM_CLOSE at the end")
    t.equal(vorlent.exit_code(15), 0, "exit code")


TESTS = {"fight_by_polling": test_fight_by_polling}
