"""e2e tests of the clipboard road: the viewer chain around vorlent, repairs
read back in every format, text left alone, and the X11 clipboard."""
import os
import subprocess
import time

import tray_pictures
import url_cases
from e2e_support import formats_of, u
from wine_client import escape, wait_for

# Formats Wine offers after a CF_UNICODETEXT replacement: the text itself and
# the locale and 8-bit texts it synthesizes from it.
REPLACEMENT_FORMATS = {"13", "16", "1", "7"}


def test_clipboard_chain(t):
    driver = t.start_driver()
    # Two windows of ours join before vorlent: the chain is 0 -> 1.
    driver("join", 1)
    driver("join", 0)
    base0, base1 = t.draws(0), t.draws(1)
    vorlent = t.start_vorlent()
    # Wine sends vorlent's join its WM_DRAWCLIPBOARD inside SetClipboardViewer,
    # before vorlent knows its successor: that one goes no further.
    t.wait_tray_picture(tray_pictures.CONNECTED, "connected")
    t.equal((t.draws(0), t.draws(1)), (base0, base1),
            "notifications reaching the chain behind vorlent from its own join")

    steps = [
        ("a broken URL: the change and vorlent's replacement", u("http://x/\r\ny"), 2),
        ("a clean URL: the change only", u("http://x/y"), 1),
        ("other text: the change only", u("plain words"), 1),
        ("a broken URL again", u("ttp://x/z"), 2),
    ]
    for what, arg, count in steps:
        t.put(arg)
        base0 = t.quiet_draws(0, base0 + count, "viewer 0 after " + what)
        base1 = t.quiet_draws(1, base1 + count, "viewer 1 after " + what)

    # vorlent's successor leaves: vorlent takes its follower and keeps the notice.
    changes1 = driver("counts", 1).number("changes")
    driver("leave", 0)
    time.sleep(0.2)
    t.equal(driver("counts", 1).number("changes"), changes1,
            "WM_CHANGECBCHAIN for vorlent's own successor is not passed on")
    t.put(u("http://x/\r\nafter-leave"))
    t.check(driver("wait-owner", 5000).ok, "vorlent repairs after its successor left")
    base1 = t.quiet_draws(1, base1 + 2, "viewer 1, now vorlent's successor")
    t.equal(t.draws(0), base0, "viewer 0, out of the chain, hears nothing")

    # A window joins after vorlent, in front of it: the chain is 2 -> vorlent -> 1.
    driver("join", 2)
    time.sleep(0.2)
    base2 = t.draws(2)
    base1 = t.draws(1)
    t.put(u("ttps://x/front"))
    base2 = t.quiet_draws(2, base2 + 2, "viewer 2 in front of vorlent")
    base1 = t.quiet_draws(1, base1 + 2, "viewer 1 behind vorlent")
    t.equal(driver("read").text("text"), "https://x/front", "repaired with a window in front")

    # The last member leaves: the notice travels 2 -> vorlent, whose successor it is.
    driver("leave", 1)
    t.put(u("http://x/\r\nlast-left"))
    t.check(driver("wait-owner", 5000).ok, "vorlent repairs after the last member left")
    t.quiet_draws(2, base2 + 2, "viewer 2 after the last member left")

    # WM_CLOSE: vorlent leaves, and the notice reaches the window in front of it.
    changes2 = driver("counts", 2).number("changes")
    driver("close")
    t.equal(vorlent.exit_code(15), 0, "exit code after WM_CLOSE")
    counts = driver("counts", 2)
    t.check(counts.number("changes") == changes2 + 1 and counts["next"] == "0000000000000000",
            "viewer 2 heard vorlent leave and has no successor now: %r" % counts)


def read_back(t, what):
    read = t.driver("read")
    t.check(read.ok, "%s: the driver read the clipboard: %r" % (what, read))
    return read


def test_url_repairs(t):
    driver = t.start_driver()
    vorlent = t.start_vorlent()
    for row, (where, given, wanted) in enumerate(url_cases.REPAIRED):
        what = "%s %r" % (where, given)
        # Every third row comes with a private format and CF_TEXT besides, and
        # every third is placed without an owner window.
        if row % 3 == 1:
            t.put(u(given), "p:" + escape("private %d" % row), "a:ansi-%d" % row)
        elif row % 3 == 2:
            t.put("noowner", u(given))
        else:
            t.put(u(given))
        owner = driver("wait-owner", 5000)
        t.check(owner.ok, "%s: vorlent becomes the owner: %r" % (what, owner))
        read = read_back(t, what)
        t.equal(read.text("text"), wanted, what + ": repaired text")
        formats = formats_of(read)
        t.check(formats[:1] == ["13"] and set(formats) <= REPLACEMENT_FORMATS,
                "%s: CF_UNICODETEXT the only format set (Wine adds 16, 1, 7): %s"
                % (what, read["formats"]))
        if wanted.isascii():
            t.equal(read.text("atext"), wanted, what + ": CF_TEXT synthesized from the repair")
    driver("close")
    t.equal(vorlent.exit_code(15), 0, "exit code")


def test_untouched_text(t):
    driver = t.start_driver()
    driver("join", 0)
    vorlent = t.start_vorlent()
    driver("wait-draws", 0, 1, 5000)
    count = t.draws()
    placements = [(where, [u(text), "p:private-%d" % row, "a:ansi-%d" % row])
                  for row, (where, text) in enumerate(url_cases.UNTOUCHED)]
    placements += [("a private format only", ["p:private-only"]), ("an empty clipboard", [])]
    for row, (where, args) in enumerate(placements):
        what = "%s %s" % (where, " ".join(args))
        t.put(*args)
        count = t.quiet_draws(0, count + 1, what + ": one notification, no replacement")
        read = read_back(t, what)
        t.equal(read["owner"], "driver", what + ": owner")
        if row < len(url_cases.UNTOUCHED):
            t.equal(read.text("text"), url_cases.UNTOUCHED[row][1], what + ": CF_UNICODETEXT")
            t.equal(read.text("ptext"), "private-%d" % row, what + ": private format")
            t.equal(read.text("atext"), "ansi-%d" % row, what + ": CF_TEXT as placed")
        else:
            t.check("13" not in formats_of(read), what + ": no text format: " + read["formats"])
        # A broken URL after it: vorlent handles its checks in order, so once
        # this one is repaired the check of the row before has run, and the
        # count shows that it replaced nothing.
        t.put(u("ttp://sentinel/%d" % row))
        t.check(driver("wait-owner", 5000).ok, what + ": the sentinel after it is repaired")
        count = t.quiet_draws(0, count + 2, what + ": the sentinel and its replacement only")
    driver("close")
    t.equal(vorlent.exit_code(15), 0, "exit code")


X11_REPAIRED = [
    (b"http://x/\ny", b"http://x/y"),
    (b"  https://example.com/a/\\\nb", b"https://example.com/a/b"),
    (b"ttps://x/y", b"https://x/y"),
    (b"http://x/y z", b"http://x/y"),
    (b"https://example.com/wrapped/\nacross/\nthree/lines?x=1\n",
     b"https://example.com/wrapped/across/three/lines?x=1"),
    ("http://x/\u00e4\n\u4e2d/\u00df".encode(), "http://x/\u00e4\u4e2d/\u00df".encode()),
    # A PDF viewer's copy of a URL that LaTeX stretched, and a JSON string.
    (b"https : / / tc39 . es / ecma262 /\n#sec - moduledeclarationlinking",
     b"https://tc39.es/ecma262/#sec-moduledeclarationlinking"),
    (b'"https:\\/\\/www.example.com\\/down\nloads\\/index.html"',
     b"https://www.example.com/downloads/index.html"),
]
X11_UNTOUCHED = [b"http://x/y", b"hello\nworld", b"HTTP://x/\ny"]


def xclip_in(t, data):
    """Puts data on the X clipboard; xclip serves it until another program takes it."""
    process = subprocess.Popen(["xclip", "-selection", "clipboard", "-t", "UTF8_STRING", "-i",
                                "-quiet"], env=t.desktop.env, stdin=subprocess.PIPE,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    process.stdin.write(data)
    process.stdin.close()
    t.xclips.append(process)


def xclip_out(t):
    """What xclip reads from the X clipboard; None when it read nothing. A
    request that is on its way while the selection changes hands can go
    unanswered (the copying xclip exits when it loses the selection, and the
    reading xclip would wait forever), so a read is given up after 2 s and
    tried again."""
    try:
        result = subprocess.run(["xclip", "-selection", "clipboard", "-t", "UTF8_STRING", "-o"],
                                env=t.desktop.env, capture_output=True, timeout=2)
    except subprocess.TimeoutExpired:
        t.log("  note: xclip -o had no answer within 2 s")
        return None
    return result.stdout if result.returncode == 0 else None


def wine_x_import_stalled(t):
    """The mark of Wine's stalled X import: vorlent's window holds the
    clipboard open, waiting for the text that Wine never renders."""
    return wine_x_import_stalled_reply(t.driver("read"))


def wine_x_import_stalled_reply(read):
    return not read.ok and read.text("holder_class") == "vorlent main window"


def test_x11_clipboard(t):
    t.xclips = []
    try:
        driver = t.start_driver()
        driver("join", 0)
        vorlent = t.start_vorlent()
        driver("wait-draws", 0, 1, 5000)
        for given, wanted in X11_REPAIRED:
            before = t.draws()
            xclip_in(t, given)
            seen = wait_for(lambda: xclip_out(t) == wanted, 5, step=0.05)
            if not seen and wine_x_import_stalled(t):
                # Wine 8.0 now and then never renders an imported X text to a
                # program that reads it right after the change (the driver,
                # reading as vorlent does, stalls the same way); the program
                # then waits with the clipboard open until the next X copy.
                t.log("  note: Wine's X import stalled; copying %r once more" % given)
                xclip_in(t, given)
                seen = wait_for(lambda: xclip_out(t) == wanted, 5, step=0.05)
            t.check(seen, "%r comes back through xclip as %r, byte for byte (last seen %r)"
                    % (given, wanted, xclip_out(t)))
            read = driver("read")
            t.equal((read.get("owner"), read.text("text")), ("vorlent", wanted.decode()),
                    "owner and CF_UNICODETEXT after the X copy %r (%r)" % (given, read))
            t.log("  note: %d notifications for this X copy and its repair"
                  % (t.draws() - before))
        for given in X11_UNTOUCHED:
            before = t.draws()
            xclip_in(t, given)
            driver("wait-draws", 0, before + 1, 5000)
            time.sleep(0.5)
            read = driver("read")
            if wine_x_import_stalled_reply(read):
                t.log("  note: Wine's X import stalled; copying %r once more" % given)
                before = t.draws()
                xclip_in(t, given)
                driver("wait-draws", 0, before + 1, 5000)
                time.sleep(0.5)
                read = driver("read")
            t.check(read.ok and read["owner"] != "vorlent", "%r is left alone: owner %s, text %r"
                    % (given, read.get("owner"), read.text("text")))
            t.equal(read.text("text"), given.decode().replace("\n", "\r\n"),
                    "the X text as Win32 programs see it (Wine turns LF into CRLF)")
            t.equal(xclip_out(t), given, "xclip reads back what it put")
        driver("close")
        t.equal(vorlent.exit_code(15), 0, "exit code")
    finally:
        for process in t.xclips:
            if process.poll() is None:
                process.kill()
            process.wait()


# The lines a user copies three times in a row from an X program.
COPIED_AGAIN = b"https://example.com/wrapped/\nacross/lines?x=1"
COPIED_AGAIN_REPAIRED = b"https://example.com/wrapped/across/lines?x=1"


def what_the_copy_gave(t, given, repaired, wait):
    """After an X copy of `given`: "repaired" when vorlent's repair is on both
    clipboards, "as copied" when the X clipboard still serves the copy and
    Win32 programs see it as Wine imports it (LF made CRLF), otherwise what
    was seen; None when Wine's X import stalled or never came. A repair is waited for
    `wait` seconds after the import reached the chain."""
    before = t.draws()
    xclip_in(t, given)
    if not t.driver("wait-draws", 0, before + 1, 5000).ok:
        # No notice at all: Wine did not import the X copy (seen beside
        # CopyQ with two suites at once), and the clipboard is unchanged.
        t.log("  note: no notice of the X copy within 5 s: Wine did not import it")
        return None
    deadline = time.time() + wait
    while True:
        read = t.driver("read")
        if wine_x_import_stalled_reply(read):
            return None
        if read.get("owner") == "vorlent" or time.time() > deadline:
            break
        time.sleep(0.05)
    if read.get("owner") == "vorlent":
        back = wait_for(lambda: xclip_out(t) == repaired, 5, step=0.05)
        if back and read.text("text") == repaired.decode():
            return "repaired"
        return "repaired to %r, X reads %r" % (read.text("text"), xclip_out(t))
    x_text = xclip_out(t)
    if read.text("text") == given.decode().replace("\n", "\r\n") and x_text == given:
        return "as copied"
    return "left by %s as %r, X reads %r" % (read.get("owner"), read.text("text"), x_text)


def copy_three_times(t):
    """The same lines copied three times through the X clipboard, as from a
    Linux program into the Wine desktop: each copy's outcome."""
    driver = t.start_driver()
    driver("join", 0)
    vorlent = t.start_vorlent()
    driver("wait-draws", 0, 1, 5000)
    for attempt in range(3):
        seen = []
        # A repair comes within milliseconds of the import, and is waited
        # for up to 5 s on a busy machine; where none is due, one that has
        # not come in 1.5 s does not come.
        for wait in (5, 1.5, 5):
            outcome = what_the_copy_gave(t, COPIED_AGAIN, COPIED_AGAIN_REPAIRED, wait)
            if outcome is None:
                break
            seen.append(outcome)
        if len(seen) == 3:
            break
        # Wine 8.0 now and then never renders an imported X text to a reader
        # right after the change; the sequence starts over after another copy.
        t.log("  note: Wine's X import stalled at copy %d; starting over" % (len(seen) + 1))
        xclip_in(t, b"words in between")
        time.sleep(1)
    t.log("  measured: three X copies of the same lines gave %r" % (seen,))
    t.equal(seen, ["repaired", "as copied", "repaired"], "the three copies")
    driver("close")
    t.equal(vorlent.exit_code(15), 0, "exit code")


def test_copy_again_x11(t):
    t.xclips = []
    try:
        copy_three_times(t)
    finally:
        end_xclips(t)


def test_copy_again_x11_copyq(t):
    """The same with CopyQ running as the X clipboard history: it reads every
    X copy, vorlent's repair included, as the X programs do."""
    t.xclips = []
    home = os.path.join(t.screen.artifacts, "copyq-home")
    os.makedirs(home, exist_ok=True)
    env = dict(t.desktop.env, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"),
               XDG_DATA_HOME=os.path.join(home, "data"), XDG_CACHE_HOME=os.path.join(home, "cache"),
               XDG_RUNTIME_DIR=os.path.join(home, "run"), QT_QPA_PLATFORM="xcb")
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
    log = open(os.path.join(t.screen.artifacts, "copyq.log"), "w")
    copyq = subprocess.Popen(["copyq"], env=env, stdout=log, stderr=subprocess.STDOUT)

    def items():
        try:
            result = subprocess.run(["copyq", "size"], env=env, capture_output=True, timeout=5)
        except subprocess.TimeoutExpired:
            return None
        return int(result.stdout) if result.returncode == 0 and result.stdout.strip() else None

    try:
        if wait_for(lambda: items() is not None, 20, step=0.2) is None:
            t.log("  SKIP CopyQ does not answer on this display (see copyq.log): this test "
                  "cannot run here")
            return
        t.log("  CopyQ %s runs as the X clipboard history" % subprocess.run(
            ["copyq", "version"], env=env, capture_output=True, text=True).stdout.split("\n")[0])
        copy_three_times(t)
        history = subprocess.run(["copyq", "eval", "--", "for (i = 0; i < size(); ++i) "
                                  "print(str(read(i)) + '\\n--\\n')"], env=env,
                                 capture_output=True, text=True, timeout=10).stdout
        t.log("  CopyQ's history, newest first: %r" % history)
        t.check(COPIED_AGAIN.decode() in history and COPIED_AGAIN_REPAIRED.decode() in history,
                "CopyQ took in both the copy and the repair")
    finally:
        subprocess.run(["copyq", "exit"], env=env, capture_output=True, timeout=10)
        try:
            copyq.wait(timeout=10)
        except subprocess.TimeoutExpired:
            copyq.kill()
            copyq.wait()
        log.close()
        end_xclips(t)


def end_xclips(t):
    for process in t.xclips:
        if process.poll() is None:
            process.kill()
        process.wait()


TESTS = {
    "copy_again_x11": test_copy_again_x11,
    "copy_again_x11_copyq": test_copy_again_x11_copyq,
    "clipboard_chain": test_clipboard_chain,
    "url_repairs": test_url_repairs,
    "untouched_text": test_untouched_text,
    "x11_clipboard": test_x11_clipboard,
}
