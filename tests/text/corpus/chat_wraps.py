#!/usr/bin/env python3
"""Shows chat lines that hold long URLs in WeeChat, the terminal IRC client,
running in tmux at fixed widths, reads the screen back with tmux
capture-pane and keeps the URLs that WeeChat broke across lines, a fixed
random choice of them, in chat_wraps.txt beside this script.

    chat_wraps.py

The URLs and the words around them come from urls.txt and prose.txt beside
this script. Each line is printed into WeeChat's core buffer as a nick's
message with "/print -date DATE -escape NICK\\tTEXT" (a fixed date, so the
times shown are the same on every run), typed into WeeChat's input line
by tmux send-keys; WeeChat lays it out as it lays out a channel's messages:
the time, the nick aligned right, the prefix suffix, the text, and every
continuation line indented to the text behind the same suffix. The nicks
are of several lengths, so the column of the suffix moves as WeeChat widens
it for a longer nick. Each screenful is read with "tmux capture-pane -p"
(no -J: the lines as the screen shows them) and the buffer is cleared.

WeeChat runs in a fresh home of its own (weechat -d) with its defaults but
for weechat.look.paste_max_lines -1 (the lines typed by tmux come in as
fast as a paste, which it would ask to confirm) and the settings each
layout names:

    bar=ascii    weechat.look.prefix_suffix "|" (the default)
    bar=box      weechat.look.prefix_suffix "\u2502"
    buflist=on   the buffer list to the left (the default), its own
                 "\u2502" before every line of the chat
    buflist=off  the buffer list hidden (/bar hide buflist)

at terminal widths 80 and 120. The test reads only chat_wraps.txt, which is
checked in, so it depends on neither program."""
import collections
import concurrent.futures
import os
import random
import re
import shutil
import subprocess
import tempfile
import textwrap
import time

SEED = 20261219
HERE = os.path.dirname(os.path.abspath(__file__))
WIDTHS = (80, 120)
HEIGHT = 60
BARS = {"ascii": "|", "box": "\u2502"}
NICKS = ("bob", "alice", "mkoenig", "ferdinand_r", "zz", "schwarzwald-bot")
PER_SCREEN = 7
# How many cases of each layout to keep.
QUOTA = 45
TEMPLATES = ("{u}", "see {u}", "{a} {u}", "{u} {b}", "{a} ({u}) {b}", "{a} <{u}> {b}",
             "{a} {u}, {b}")
URL_CHARS = re.compile(r"^https?://[A-Za-z0-9._~:/?#@!$&*+,;=%()-]+$")


def lines_of(name):
    with open(os.path.join(HERE, name), encoding="ascii") as f:
        return [line.rstrip("\n") for line in f if line.strip()]


class Screen:
    """WeeChat in a tmux server of its own."""

    def __init__(self, name, width, home):
        self.socket = name
        conf = os.path.join(home, "tmux.conf")
        with open(conf, "w") as f:
            f.write("set -g remain-on-exit on\n")
        self.tmux("-f", conf, "new-session", "-d", "-s", "chat", "-x", str(width), "-y",
                  str(HEIGHT), "env TERM=screen-256color weechat -d " + os.path.join(home, "weechat"))
        self.wait_for("WeeChat")

    def tmux(self, *args):
        return subprocess.run(("tmux", "-L", self.socket) + args, capture_output=True, text=True,
                              check=True).stdout

    def capture(self):
        return self.tmux("capture-pane", "-p", "-t", "chat")

    def wait_for(self, text, timeout=20):
        end = time.time() + timeout
        while time.time() < end:
            if text in self.capture():
                return
            time.sleep(0.1)
        raise SystemExit("WeeChat did not show %r in tmux %s" % (text, self.socket))

    def command(self, line):
        # tmux takes a ";" that ends an argument as the end of its command,
        # "\;" as a ";".
        self.tmux("send-keys", "-t", "chat", "-l", line[:-1] + "\\;" if line.endswith(";") else line)
        self.tmux("send-keys", "-t", "chat", "Enter")

    def close(self):
        subprocess.run(("tmux", "-L", self.socket, "kill-server"), capture_output=True)
        try:
            os.unlink(os.path.join("/tmp", "tmux-%d" % os.getuid(), self.socket))
        except OSError:
            pass


def messages(urls, prose, rng):
    out = []
    for url in urls:
        template = TEMPLATES[rng.randrange(len(TEMPLATES))]
        a = " ".join(rng.choice(prose).split()[:rng.randrange(2, 8)])
        b = " ".join(rng.choice(prose).split()[:rng.randrange(2, 8)])
        out.append((rng.choice(NICKS), url, template.format(u=url, a=a, b=b)))
    return out


def found_in(screen, url, bar):
    """The URL on the screen, with the continuation prefix WeeChat put at
    each of its breaks: the line's start up to the suffix and its blank."""
    gap = "(?:\n[^\n]*?" + re.escape(bar) + " )?"
    pattern = re.compile(re.escape(url[0]) + "".join(gap + re.escape(c) for c in url[1:]))
    return pattern.search(screen)


def show(layout, urls, prose, work):
    bar, buflist, width = layout
    name = "chat-%s-%s-%d-%d" % (bar, buflist, width, os.getpid())
    home = os.path.join(work, name)
    os.makedirs(home)
    screen = Screen(name, width, home)
    found = []
    try:
        # Lines typed fast come in as a paste, which WeeChat would ask to
        # confirm.
        screen.command("/set weechat.look.paste_max_lines -1")
        screen.command('/set weechat.look.prefix_suffix "%s"' % BARS[bar])
        if buflist == "off":
            screen.command("/bar hide buflist")
        rng = random.Random("%d %s %s %d" % (SEED, bar, buflist, width))
        todo = messages(urls, prose, rng)
        for start in range(0, len(todo), PER_SCREEN):
            batch = todo[start:start + PER_SCREEN]
            screen.command("/buffer clear")
            for i, (nick, url, text) in enumerate(batch):
                # A fixed date, so that the times WeeChat shows do not
                # depend on when this runs.
                when = 9 * 3600 + (start + i) * 47
                screen.command("/print -date 2026-12-19T%02d:%02d:%02d -escape %s\\t%s"
                               % (when // 3600, when // 60 % 60, when % 60, nick, text))
            screen.command("/print -escape marker\\tend-of-batch %d." % start)
            screen.wait_for("end-of-batch %d." % start)
            shown = screen.capture()
            for nick, url, text in batch:
                match = found_in(shown, url, BARS[bar])
                if match is None or "\n" not in match.group():
                    continue
                first_line = shown.rfind("\n", 0, match.start()) + 1
                last_line = shown.rfind("\n", 0, match.end()) + 1
                last_end = shown.find("\n", match.end())
                found.append({"bar": bar, "buflist": buflist, "width": width, "nick": nick,
                              "url": url, "lines": shown[first_line:last_end].split("\n"),
                              "first": match.start() - first_line,
                              "last": match.end() - last_line})
    finally:
        screen.close()
    return found


def versions():
    weechat = subprocess.run(["weechat", "--version"], capture_output=True, text=True).stdout.strip()
    tmux = subprocess.run(["tmux", "-V"], capture_output=True, text=True).stdout.strip()
    return "WeeChat %s, %s" % (weechat, tmux)


def main():
    prose = lines_of("prose.txt")
    # URLs that a line of text cannot hold at the narrower width.
    urls = sorted(u for u in lines_of("urls.txt") if URL_CHARS.match(u) and len(u) > 50)
    layouts = [(bar, buflist, width) for bar in BARS for buflist in ("on", "off") for width in WIDTHS]
    work = tempfile.mkdtemp(prefix="chat_wraps-")
    try:
        with concurrent.futures.ThreadPoolExecutor(8) as pool:
            results = list(pool.map(lambda layout: show(layout, urls, prose, work), layouts))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    rng = random.Random(SEED)
    chosen, counts = [], collections.OrderedDict()
    for layout, found in zip(layouts, results):
        counts["%s/%s/%d" % layout] = len(found)
        picked = sorted(rng.sample(range(len(found)), min(QUOTA, len(found))))
        chosen += [found[i] for i in picked]
    with open(os.path.join(HERE, "chat_wraps.txt"), "w", encoding="utf-8") as out:
        found = textwrap.fill("Broken URLs found per layout (bar/buflist/width): %s."
                              % ", ".join("%s %d" % kv for kv in counts.items()),
                              76, initial_indent="# ", subsequent_indent="# ")
        out.write("# Chat lines as WeeChat showed them in tmux (%s), read with\n"
                  "# \"tmux capture-pane -p\", made by chat_wraps.py: %d messages that hold a\n"
                  "# URL per layout.\n%s\n"
                  "# Each case: the prefix suffix (ascii \"|\", box U+2502), whether the buffer\n"
                  "# list stands to the left, the terminal's width, the nick, the columns\n"
                  "# where the URL begins on its first line and ends on its last; the URL;\n"
                  "# the lines it covers, each behind \"|\".\n"
                  % (versions(), len(urls), found))
        for case in chosen:
            out.write("\ncase tool=weechat bar=%s buflist=%s width=%d nick=%s first=%d last=%d\n"
                      % (case["bar"], case["buflist"], case["width"], case["nick"], case["first"],
                         case["last"]))
            out.write("url %s\n" % case["url"])
            out.write("".join("|%s\n" % line for line in case["lines"]))


if __name__ == "__main__":
    main()
