#!/usr/bin/env python3
"""Writes mail bodies that hold a long URL, wrapped at 72 columns by fold,
plain and quoted as mail programs quote, into mail_wraps.txt beside this
script.

    mail_wraps.py

The URLs and the prose come from urls.txt and prose.txt beside it (real
URLs and lines of Debian's documentation), chosen with a fixed seed. A body
is a few lines of prose around one URL, written "<URL>" (as mail programs
write a link in plain text) or bare with the sentence's punctuation behind
it. Each is wrapped with "fold -s -w 72", as a mail program's hard wrap at
72 does: at the last blank that fits, and inside a word that is longer than
the line. (fmt, par or an editor's reflow never cut a word, so they never
cut a URL.) The wrapped body is then written four ways:

    none       as sent
    once       quoted, "> " before every line (a reply)
    twice      quoted again, "> > " (a reply to the reply)
    flowed     quoted again the way RFC 3676 nests quotes, ">> "

The test reads only mail_wraps.txt, which is checked in."""
import os
import random
import re
import subprocess

SEED = 20261219
BODIES = 30  # of each kind, "<URL>" and bare
WIDTH = 72
ANGLE = ("{a} See <{u}> for the details. {b}",
         "{a} The report is at <{u}>, {b}",
         "{a} <{u}> {b}")
BARE = ("{a} See {u}. {b}",
        "{a} The report is at {u}, and {b}",
        "{a} (see {u}) {b}",
        "{a} Upstream: {u}; {b}")
HERE = os.path.dirname(os.path.abspath(__file__))


def lines_of(name):
    with open(os.path.join(HERE, name), encoding="ascii") as f:
        return [line.rstrip("\n") for line in f if line.strip()]


def fold(text):
    done = subprocess.run(["fold", "-s", "-w", str(WIDTH)], input=text, capture_output=True,
                          text=True, check=True)
    return done.stdout


def quoted(text, mark):
    return "".join(mark + line + "\n" for line in text.splitlines())


def where(text, url):
    """The URL in the text, across its breaks and the marks behind them."""
    pattern = re.escape(url[0]) + "".join("(?:\n[> ]*)?" + re.escape(c) for c in url[1:])
    return re.search(pattern, text)


def main():
    rng = random.Random(SEED)
    # URLs that fold must cut: longer than a line even with nothing before them.
    urls = sorted(u for u in lines_of("urls.txt") if len(u) > WIDTH)
    prose = lines_of("prose.txt")
    bodies = []
    for kind, templates in (("angle", ANGLE), ("bare", BARE)):
        for url in sorted(rng.sample(urls, BODIES)):
            template = templates[rng.randrange(len(templates))]
            a = " ".join(rng.sample(prose, 2))
            b = rng.choice(prose)
            if "{u}>, {b}" in template or "{u}, and {b}" in template or "{u}; {b}" in template:
                b = b[0].lower() + b[1:]  # the sentence goes on
            bodies.append((kind, url, template.format(a=a, u=url, b=b) + "\n"))
    out = open(os.path.join(HERE, "mail_wraps.txt"), "w", encoding="ascii")
    out.write("# Mail bodies wrapped by \"fold -s -w %d\", plain and quoted, made by\n"
              "# mail_wraps.py. Each case: the URL's kind (angle: \"<URL>\"), how it is\n"
              "# quoted, the columns where the URL begins on its first line and ends on\n"
              "# its last; the URL; the lines it covers, each behind \"|\".\n" % WIDTH)
    for kind, url, body in bodies:
        wrapped = fold(body)
        for quote, text in (("none", wrapped), ("once", quoted(wrapped, "> ")),
                            ("twice", quoted(quoted(wrapped, "> "), "> ")),
                            ("flowed", quoted(quoted(wrapped, "> "), ">"))):
            match = where(text, url)
            assert match and "\n" in match.group(), (url, quote)
            first_line = text.rfind("\n", 0, match.start()) + 1
            last_line = text.rfind("\n", 0, match.end()) + 1
            lines = text[first_line:text.find("\n", match.end())].split("\n")
            out.write("\ncase url=%s quote=%s first=%d last=%d\n"
                      % (kind, quote, match.start() - first_line, match.end() - last_line))
            out.write("url %s\n" % url)
            out.write("".join("|%s\n" % line for line in lines))
    out.close()


if __name__ == "__main__":
    main()
