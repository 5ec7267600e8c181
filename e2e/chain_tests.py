"""e2e tests of vorlent's place in a viewer chain that other programs break: a
member in front of it that crashes, one that swallows every notice, a chain
message that names vorlent as its own follower, programs that heal the chain
by joining again at its head (another vorlent on a second desktop among
them), a member that misses vorlent's leave, and knocks while switched off."""
import subprocess
import time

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
        # From vorlent's watchdog, 0.3 s after the change: the change, and
        # the repair another 0.3 s later; when the watchdog's look at the
        # clipboard comes after the next copy (a busy machine), that copy
        # and its repair reach the member as one notice. Either way it is
        # told of what the clipboard holds.
        current = driver("wait-current", 0, 5000)
        t.check(current.ok, "the member behind vorlent heard of the clipboard's content after "
                "swallowed-%d: %r" % (i, current))
        ping = driver("ping", 1000)
        t.log("  measured: vorlent answered a sent WM_NULL in %s ms" % ping["ms"])
        t.check(ping.ok and int(ping["ms"]) <= 100,
                "no circle through vorlent: it answers a sent WM_NULL at once: %r" % ping)
    t.equal(head("head")["head"], "viewer0", "vorlent did not join again in front of a live head")
    t.equal(head("counts", 0).number("draws"), head_before + 6,
            "the head heard of the three changes and their repairs")
    time.sleep(0.4)  # longer than the watchdog's wait: a notice still to come has come
    heard = t.draws(0) - before
    t.log("  measured: the member behind vorlent heard %d notices of the three changes and "
          "their repairs" % heard)
    t.check(3 <= heard <= 6, "the member behind heard each copy, none twice: %d notices, "
            "want 3 to 6" % heard)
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


# ---- Programs that heal the chain ----------------------------------------

# How long the healing program waits after a change it did not hear of
# before it joins again at the head, round by round: about vorlent's own
# 300 ms wait, so that in some rounds it heals first, in some vorlent does,
# and in some both at the same moment. In every other round it joins 250 ms
# after it decided to, whatever it heard meanwhile (vorlent's own joining
# again among it), as a program that heals on its next turn of work does.
HEAL_DELAYS_MS = [100, 200, 250, 280, 290, 295, 300, 300, 305, 310,
                  320, 350, 400, 500, 150, 260, 300, 315, 285, 340]
THEN_MS = [0, 250]


# Long enough for a notice that vorlent passes on 0.3 s after a change, and
# for the heals of both programs, under load too.
SETTLE_S = 0.8


class Member:
    """A chain member of a driver process (the "member" commands)."""

    def __init__(self, driver, index, name):
        self.driver, self.index, self.name = driver, index, name

    def __call__(self, sub, *args):
        return self.driver("member", sub, self.index, *args)

    def heard(self, seq):
        return self("heard", seq).number("heard")

    def heard_round(self, seq):
        """(notices of change seq, those of them that came while it passed it on)."""
        reply = self("heard", seq)
        return reply.number("heard"), reply.number("came_round")


def put_seq(t, text):
    """Places text; the clipboard's sequence number of that change."""
    return int(t.put(u(text))["seq"])


class Round:
    """One round's watch over the members. After each change has settled,
    every member must have heard of the clipboard as it is then (a member
    hears of changes that came closer together than vorlent's 0.3 s wait as
    one, when the notice comes from vorlent's watchdog), and none may hear
    more notices than there were changes, or one of a change while it
    passes that change on: that notice came round.

    A program that joins again at the head is sent a notice of its joining
    by the platform, and passes it on: each member behind it may hear of
    one change once more for each time the healing program joined. The
    change made while the chain has no head reaches nobody through the
    chain; each program that joins again passes on what the clipboard holds
    at its joining, so a member may hear of that change, or of its repair
    when the second joining comes after it, from both, the second time
    perhaps while it passes the first on."""

    def __init__(self, rounds, number, members, healer=None):
        self.rounds, self.t, self.number, self.members = rounds, rounds.t, number, members
        self.healer = healer
        self.heals_before = healer("counts").number("heals") if healer else 0
        self.before = {m.name: m("counts") for m in members}
        self.changes = 0
        self.headless = []  # the change made without a head, and its repair
        self.known = []  # (member, the clipboard's number, the last one it heard of)
        self.notes = []

    def change(self, text, repaired=None):
        """Places text; when `repaired` is given, a vorlent of any desktop must
        repair it within HEALED_WITHIN_MS. Waits until it has settled."""
        seq = put_seq(self.t, text)
        self.changes += 1
        first = not self.headless
        if repaired is not None:
            owner = self.t.driver("wait-repairer", HEALED_WITHIN_MS)
            if owner.ok and self.t.driver("read").text("text") == repaired:
                self.changes += 1
                self.rounds.repair_ms.append(int(owner["ms"]))
            else:
                self.rounds.unrepaired += 1
                self.notes.append("change %d not repaired: %r" % (seq, owner))
        time.sleep(SETTLE_S)
        for member in self.members:
            counts = member("counts")
            self.known.append((member, int(counts["seq"]), int(counts["last_heard"])))
        if first:
            self.headless = sorted({seq, int(counts["seq"])})

    def finish(self, excused=()):
        """excused: members that the other program dropped from the chain."""
        circle = doubled = deaf = False
        heals = self.healer("counts").number("heals") - self.heals_before if self.healer else 0
        for member, now, last_heard in self.known:
            if member.name not in excused and last_heard != now:
                deaf = True
                self.notes.append("%s last heard of change %d, the clipboard is at %d"
                                  % (member.name, last_heard, now))
        for member in self.members:
            before, after = self.before[member.name], member("counts")
            # Its own joining's notices are the platform's to it, no change's.
            notices = (after.number("draws") - after.number("own_joinings")) - \
                (before.number("draws") - before.number("own_joinings"))
            came_round = after.number("came_round") - before.number("came_round")
            heard = [member.heard_round(seq) for seq in self.headless]
            headless = sum(notices for notices, _ in heard)
            headless_came_round = sum(passing for _, passing in heard)
            both_joinings = headless > len(self.headless)
            if both_joinings:
                self.rounds.joinings += 1
                self.notes.append("%s heard of change %s from both joinings"
                                  % (member.name, " or ".join(map(str, self.headless))))
            extra = max(heals if member is not self.healer else 0, 1 if both_joinings else 0)
            came_round_here = came_round > headless_came_round
            twice = notices > self.changes + extra
            circle, doubled = circle or came_round_here, doubled or twice
            if came_round_here or twice:
                self.notes.append("%s: %d notices for %d changes, %d of them while it passed"
                                  " that change on (%d deep)"
                                  % (member.name, notices, self.changes, came_round,
                                     after.number("deepest")))
        self.rounds.rounds += 1
        self.rounds.circles += circle
        self.rounds.doubled += doubled and not circle
        self.rounds.deaf += deaf
        self.t.log("  round %d: %s" % (self.number, "; ".join(self.notes) or "clean"))


class Rounds:
    """The tally of the rounds: those with a circle, those in which a member
    heard of a change twice otherwise, those with a deaf member, the broken
    URLs left, the repairs' times."""

    def __init__(self, t, what):
        self.t, self.what = t, what
        self.rounds = self.circles = self.doubled = self.deaf = self.unrepaired = 0
        self.joinings = 0
        self.repair_ms = []

    def report(self):
        t = self.t
        ms = sorted(self.repair_ms)
        t.log("  measured: %s: %d rounds: %d with a circle, %d more with a change heard twice,"
              " %d with a deaf member, %d broken URLs left; %d times a member heard of the"
              " change made without a head or of its repair from both joinings; repaired %s ms"
              " after the change (median %s)"
              % (self.what, self.rounds, self.circles, self.doubled, self.deaf, self.unrepaired,
                 self.joinings, "%d-%d" % (ms[0], ms[-1]) if ms else "-",
                 ms[len(ms) // 2] if ms else "-"))
        t.equal(self.circles, 0, "%s: rounds in which a notice went round" % self.what)
        t.equal(self.doubled, 0, "%s: rounds in which a member heard of a change twice"
                % self.what)
        t.equal(self.deaf, 0, "%s: rounds in which a member did not hear of a change" % self.what)
        t.equal(self.unrepaired, 0, "%s: broken URLs not repaired within %d ms"
                % (self.what, HEALED_WITHIN_MS))


def head_of(t):
    """Who heads the chain: vorlent, memberI of the driver, another-vorlent
    (of another desktop), other, gone or none."""
    return t.driver("member", "counts", 0)["head"]


def crash_the_head(t, dying, number):
    """A member joins at the head, then its program crashes: the chain has
    no head, and nobody hears of the next change."""
    dying("join")
    dying("destroy")
    t.must(head_of(t) == "none", "round %d: the chain has no head" % number)


def round_of_changes(current, number):
    """A broken URL while the chain has no head, then, once the programs
    have healed it, plain text and another broken URL, a user's copies
    apart."""
    current.change("http://x/\r\nround-%d" % number, "http://x/round-%d" % number)
    current.change("plain words %d" % number)
    current.change("ttp://x/after-%d" % number, "http://x/after-%d" % number)


def heal_round(t, rounds, number, behind, healer, dying, healer_in_front):
    """One round on a fresh chain: vorlent and the healing program, in the
    arrangement's order, in front of the member behind; a member in front of
    them all whose program crashes; then the changes."""
    driver = t.driver
    t.must(driver("knock", "connect").ok, "vorlent switched off")
    for member in (behind, healer):
        member("destroy")
    t.must(head_of(t) == "none", "round %d: the chain is empty" % number)
    behind("join")
    if healer_in_front:
        t.must(driver("knock", "connect").ok, "vorlent switched on")
        healer("join", HEAL_DELAYS_MS[number], THEN_MS[number % 2])
    else:
        healer("join", HEAL_DELAYS_MS[number], THEN_MS[number % 2])
        t.must(driver("knock", "connect").ok, "vorlent switched on")
    crash_the_head(t, dying, number)
    current = Round(rounds, number, [behind, healer], healer)
    round_of_changes(current, number)
    # The healer drops its successor when it joins again: the member behind
    # is excused if one of its heals in this round dropped it.
    dropped = behind("counts")["window"] in healer("counts")["dropped"].split(",")
    current.finish(excused={behind.name} if dropped else ())


def healer_test(t, healer_in_front):
    driver = t.start_driver()
    t.start_vorlent()
    t.wait_tray_picture(tray_pictures.CONNECTED, "connected")
    helper = t.start_helper("[healer]")
    behind = Member(driver, 0, "member behind")
    dying = Member(driver, 3, "crashing head")
    healer = Member(helper, 0, "healer")
    what = "healer %s vorlent" % ("in front of" if healer_in_front else "behind")
    rounds = Rounds(t, what)
    for number in range(len(HEAL_DELAYS_MS)):
        heal_round(t, rounds, number, behind, healer, dying, healer_in_front)
    rounds.report()
    t.check(driver("ping", 1000).ok, "vorlent answers a sent WM_NULL at the end")


def test_chain_healer_in_front(t):
    """A program that heals the chain joined after vorlent: in front of it."""
    healer_test(t, True)


def test_chain_healer_behind(t):
    """The healing program joined before vorlent: it is vorlent's successor."""
    healer_test(t, False)


def test_chain_two_desktops(t):
    """A second vorlent on a second desktop of the session: both share the
    clipboard and its chain, and both heal it when its head crashes."""
    driver = t.start_driver()
    behind = Member(driver, 0, "member behind")
    dying = Member(driver, 3, "crashing head")
    behind("join")
    t.start_vorlent()
    t.wait_tray_picture(tray_pictures.CONNECTED, "connected")
    second = subprocess.Popen(["wine", "explorer", "/desktop=second,640x480", t.vorlent_exe],
                              env=t.desktop.env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    try:
        waited = time.time() + 30
        while head_of(t) != "another-vorlent" and time.time() < waited:
            time.sleep(0.2)
        t.must(head_of(t) == "another-vorlent", "the vorlent of the second desktop heads the chain")
        rounds = Rounds(t, "two vorlents on two desktops")
        for number in range(len(HEAL_DELAYS_MS)):
            crash_the_head(t, dying, number)
            current = Round(rounds, number, [behind])
            round_of_changes(current, number)
            current.finish()
        rounds.report()
        t.check(driver("ping", 1000).ok, "vorlent of the first desktop answers a sent WM_NULL")
    finally:
        second.kill()
        second.wait()


# ---- A chain broken in front of vorlent while its head lives -----------------

def test_chain_cut_in_front(t):
    driver = t.start_driver()
    behind = Member(driver, 0, "member behind")
    middle = Member(driver, 1, "member in the middle")
    head = Member(driver, 2, "head")
    newcomer = Member(driver, 3, "newcomer")
    behind("join")
    t.start_vorlent()
    t.wait_tray_picture(tray_pictures.CONNECTED, "connected")
    middle("join")
    head("join")  # the chain: head -> middle -> vorlent -> member behind

    def changes_heard(what, late=None):
        came_round = behind("counts").number("came_round")
        heard = []
        for i in range(2):
            seq = put_seq(t, "http://x/\r\n%s-%d" % (what, i))
            if i == 0 and late is not None:
                late()
            owner = driver("wait-owner", 5000)
            t.log("  measured: %s: repaired %s ms after the change" % (what, owner["ms"]))
            t.check(owner.ok and int(owner["ms"]) <= HEALED_WITHIN_MS,
                    "%s: repaired within %d ms: %r" % (what, HEALED_WITHIN_MS, owner))
            time.sleep(SETTLE_S)  # the repair's notice, 0.3 s late
            heard += [seq, int(behind("counts")["seq"])]
        counts = [behind.heard(seq) for seq in heard]
        t.log("  measured: %s: the member behind heard the changes %r this often: %r"
              % (what, heard, counts))
        t.equal(counts, [1] * len(heard),
                "%s: the member behind hears each change and repair once" % what)
        t.equal(behind("counts").number("came_round"), came_round, "%s: no circle" % what)

    middle("destroy")  # its program crashes: the head passes every change to a window gone
    t.equal(head_of(t), "member2", "the head lives")
    changes_heard("dead-middle")

    head("destroy")  # now the head's program crashes too: the chain has no head
    t.equal(head_of(t), "none", "the chain has no head")
    changes_heard("newcomer", late=lambda: newcomer("join"))
    t.equal(head_of(t), "member3", "vorlent did not join in front of the newcomer")


# ---- Switched off, whoever knocks ---------------------------------------------

def test_chain_switched_off(t):
    driver = t.start_driver()
    behind = Member(driver, 0, "member behind")
    front = Member(driver, 1, "member in front")
    behind("join")
    t.start_vorlent()
    centre = t.wait_tray_picture(tray_pictures.CONNECTED, "connected")
    front("join")
    front("misses-leaves")  # the chain: front -> vorlent -> member behind
    t.screen.xdotool("mousemove", centre[0], centre[1], "click", "--repeat", 2, "--delay", 80, 1)
    centre = t.wait_tray_picture(tray_pictures.DISCONNECTED, "disconnected",
                                 previous=tray_pictures.CONNECTED)
    t.equal(front("counts")["next"], "vorlent", "the member in front missed vorlent's leave")

    knocks = [
        ("the member in front passes the change on", None),
        ("another program posts a WM_CLIPBOARD_CHECK", "check"),
        ("another program sends a WM_DRAWCLIPBOARD", "draw"),
    ]
    for what, knock in knocks:
        broken = "http://x/\r\noff-%s" % (knock or "member")
        seq = put_seq(t, broken)
        if knock is not None:
            t.must(driver("knock", knock).ok, what)
        time.sleep(0.8)
        read = driver("read")
        t.equal((read.text("text"), read["owner"]), (broken, "driver"),
                "switched off, %s: the broken URL stays as copied" % what)
        t.equal(front.heard(seq), 1, "%s: the member in front heard the change once" % what)

    t.screen.xdotool("mousemove", centre[0], centre[1], "click", "--repeat", 2, "--delay", 80, 1)
    t.wait_tray_picture(tray_pictures.CONNECTED, "connected", previous=tray_pictures.DISCONNECTED)
    t.check(driver("wait-owner", 2000).ok, "switched on, vorlent repairs what is on the clipboard")
    came_round = front("counts").number("came_round")
    seq = put_seq(t, "ttp://x/on-again")
    owner = driver("wait-owner", 2000)
    t.check(owner.ok, "the next copy after switching on is repaired: %r" % owner)
    time.sleep(0.3)
    repair = int(front("counts")["seq"])
    t.equal(driver("read").text("text"), "http://x/on-again", "text after the repair")
    t.equal(front("counts").number("came_round"), came_round, "no notice went round")
    # It still follows vorlent, and vorlent, back at the head, follows it: a
    # notice that comes round goes no further than vorlent, and vorlent
    # passes each change on to the member behind, whom nobody else reaches.
    t.equal((front.heard(seq), front.heard(repair)), (1, 1),
            "the member in front, which follows vorlent, hears of the copy and its repair once")
    t.equal((behind.heard(seq), behind.heard(repair)), (1, 1),
            "the member behind hears of the copy and its repair once")
    ping = driver("ping", 1000)
    t.check(ping.ok and int(ping["ms"]) <= 100, "vorlent answers a sent WM_NULL at once: %r" % ping)


# ---- A member that rewrites the clipboard inside its notice ------------------

def test_chain_rewrite_inside_notice(t):
    driver = t.start_driver()
    behind = Member(driver, 0, "member behind")
    rewriter = Member(driver, 1, "rewriter")
    behind("join")
    rewriter("join")
    rewriter("rewrites")
    t.start_vorlent()  # the chain: vorlent -> rewriter -> member behind
    t.wait_tray_picture(tray_pictures.CONNECTED, "connected")
    for round_number in range(5):
        seq = put_seq(t, "rewrite me")
        owner = driver("wait-owner", 2000)
        t.check(owner.ok, "round %d: the text rewritten inside the notice is repaired: %r"
                % (round_number, owner))
        time.sleep(0.3)
        last = int(behind("counts")["seq"])
        t.equal(driver("read").text("text"), "http://x/rewritten", "text after the repair")
        changes = [s for s in range(seq, last + 1) if behind.heard(s) or rewriter.heard(s)]
        t.equal([behind.heard(s) for s in changes], [1] * len(changes),
                "round %d: the member behind heard each of the changes %r once"
                % (round_number, changes))
        t.check(len(changes) >= 3, "the copy, the rewrite and the repair: %r" % changes)
        t.equal(rewriter("counts").number("came_round"), 0, "no notice came round")


# ---- Neighbours that send vorlent the change it passes on ---------------------

def changes_heard_behind(t, driver, behind, passer, label, count=3):
    """count broken URLs, each repaired; per change (the copy and the repair),
    how many notices the member behind heard. The member in between is vorlent's
    successor and sends vorlent notices while vorlent waits for it."""
    heard = []
    for i in range(count):
        seq = put_seq(t, "http://x/\r\n%s-%d" % (label, i))
        owner = driver("wait-repairer", HEALED_WITHIN_MS)
        t.check(owner.ok, "%s %d: repaired: %r" % (label, i, owner))
        # Both notices have gone down the chain once both members heard the
        # repair, or the time is up.
        repair = seq + 1
        for _ in range(40):
            if behind.heard(repair) and passer.heard(repair):
                break
            time.sleep(0.05)
        time.sleep(0.2)  # a notice that goes round would come meanwhile
        counts = behind("counts")
        now = int(counts["seq"])
        # The copy and the repair (the numbers between, when Wine counts
        # steps of one change, nobody hears of).
        heard += [behind.heard(seq), behind.heard(now)]
        t.check(counts["last_heard"] == counts["seq"], "%s %d: the member behind heard of"
                " the clipboard as it is: %r" % (label, i, counts))
    return heard


def after_the_exit(t, driver, vorlent, members):
    """Ends vorlent through WM_CLOSE, makes one change more; whether each
    member heard of it, by name."""
    t.check(driver("close").ok, "WM_CLOSE at the end")
    t.equal(vorlent.exit_code(15), 0, "exit code")
    seq = put_seq(t, "after vorlent's exit")
    hears = {}
    for member in members:
        for _ in range(40):
            if member.heard(seq):
                break
            time.sleep(0.05)
        hears[member.name] = member.heard(seq) == 1
    return hears


def nested_notice_test(t, what, mode):
    driver = t.start_driver()
    behind = Member(driver, 1, "member behind")
    passer = Member(driver, 0, what)
    behind("join")
    passer("join")
    vorlent = t.start_vorlent()  # the chain: vorlent -> passer -> member behind
    t.wait_tray_picture(tray_pictures.CONNECTED, "connected")
    passer(mode)
    heard = changes_heard_behind(t, driver, behind, passer, mode)
    deepest = passer("counts").number("deepest")
    draws = passer("counts").number("draws")
    hears = after_the_exit(t, driver, vorlent, [behind, passer])
    t.log("  measured: %s: the member behind heard %d of %d changes (notices per change %r);"
          " %s %d deep, %d notices in all; after vorlent's exit the member behind %s"
          % (what, sum(1 for n in heard if n > 0), len(heard), heard, what, deepest, draws,
             "hears" if hears[behind.name] else "is deaf"))
    t.equal(heard, [1] * len(heard), "the member behind heard of every change once")
    t.check(deepest <= 2, "%s: no notice went round more than once: %d deep" % (what, deepest))
    t.check(hears[behind.name], "the member behind hears after vorlent's exit")
    t.check(hears[passer.name], "%s hears after vorlent's exit" % what)


def test_chain_forged_nested_notice(t):
    """While vorlent waits for its successor to take a change, another program
    sends vorlent a notice of that change, lParam vorlent's own window."""
    nested_notice_test(t, "the successor that forges", "forges")


def test_chain_echo_lparam_0(t):
    """vorlent's successor passes each notice on and sends it back to vorlent,
    lParam 0."""
    nested_notice_test(t, "the echoing successor", "echoes")


def test_chain_healer_of_300_ms_behind(t):
    """A program behind vorlent that heals the chain by joining again 300 ms
    after a change its chain did not bring; the head crashes before each of
    20 changes. The member behind it hears after every heal, and after
    vorlent's exit."""
    driver = t.start_driver()
    helper = t.start_helper("[healer]")
    behind = Member(driver, 0, "member behind")
    dying = Member(driver, 3, "crashing head")
    healer = Member(helper, 0, "healer")
    behind("join")
    healer("join", 300)
    vorlent = t.start_vorlent()  # vorlent -> healer -> member behind
    t.wait_tray_picture(tray_pictures.CONNECTED, "connected")
    deaf, repair_ms = [], []
    for number in range(20):
        crash_the_head(t, dying, number)
        put_seq(t, "http://x/\r\nheal-%d" % number)
        owner = driver("wait-repairer", HEALED_WITHIN_MS)
        t.check(owner.ok, "round %d: repaired: %r" % (number, owner))
        if owner.ok:
            repair_ms.append(int(owner["ms"]))
        time.sleep(SETTLE_S)
        for member in (behind, healer):
            counts = member("counts")
            if counts["seq"] != counts["last_heard"]:
                deaf.append("round %d: %s" % (number, member.name))
    heals = healer("counts").number("heals")
    came_round = healer("counts").number("came_round") + behind("counts").number("came_round")
    dropped = healer("counts")["dropped"]
    hears = after_the_exit(t, driver, vorlent, [behind, healer])
    t.log("  measured: healer of 300 ms behind vorlent, 20 crashed heads: %d rounds with a deaf"
          " member (%s); the healer joined again %d times; %d notices came round; repaired"
          " %s ms after the change; after vorlent's exit the member behind %s"
          % (len(deaf), "; ".join(deaf) or "none", heals, came_round,
             "%d-%d" % (min(repair_ms), max(repair_ms)) if repair_ms else "-",
             "hears" if hears[behind.name] else "is deaf"))
    t.equal(deaf, [], "rounds in which a member did not hear of the change")
    t.equal(came_round, 0, "notices that came round")
    t.equal(dropped, "none", "successors the healer's heals dropped")
    t.check(hears[behind.name], "the member behind hears after vorlent's exit")
    t.check(hears[healer.name], "the healer hears after vorlent's exit")


TESTS = {
    "chain_head_killed": test_chain_head_killed,
    "chain_head_swallows": test_chain_head_swallows,
    "forged_follower": test_forged_follower,
    "chain_healer_in_front": test_chain_healer_in_front,
    "chain_healer_behind": test_chain_healer_behind,
    "chain_two_desktops": test_chain_two_desktops,
    "chain_cut_in_front": test_chain_cut_in_front,
    "chain_switched_off": test_chain_switched_off,
    "chain_rewrite_inside_notice": test_chain_rewrite_inside_notice,
    "chain_forged_nested_notice": test_chain_forged_nested_notice,
    "chain_echo_lparam_0": test_chain_echo_lparam_0,
    "chain_healer_of_300_ms_behind": test_chain_healer_of_300_ms_behind,
}
