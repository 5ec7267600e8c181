#!/usr/bin/env python3
"""Writes records that hold real URLs as JSON with two real encoders that
write every "/" as "\\/", shows the JSON in a terminal (tmux at fixed
widths, the output of cat, read back with tmux capture-pane) and keeps a
fixed random choice of the URLs, on one line and wrapped by the terminal,
in json_wraps.txt beside this script.

    json_wraps.py

The encoders:

    php    PHP's json_encode with its default flags (php-cli), which escape
           "/"; "pretty" adds JSON_PRETTY_PRINT
    perl   Perl's JSON::PP with escape_slash and canonical; "pretty" adds
           pretty

Each writes the same records (an id, a title from prose.txt, a URL from
urls.txt, a date) two ways: "compact", one record a line, as an API's log
or a JSON Lines file holds them, and "pretty", the whole list indented.
The terminal is tmux with a history long enough for the whole output, its
pane "cat FILE"; "tmux capture-pane -p -S - -E -" (no -J) gives the lines as
the screen shows them, a long line cut at the terminal's width with nothing
added. Each URL is found again as the encoder wrote it, "https:\\/\\/...",
across those cuts. A case is "one-line" where the URL stands on one line
of the screen, "wrapped" where the terminal cut it. The quotes of the JSON
string stand directly around the URL, but where the terminal cut the line
between a quote and the URL: then that quote is on a line of its own,
which the case does not hold ("open=none" or "close=none").

The test reads only json_wraps.txt, which is checked in, so it depends on
neither program."""
import collections
import json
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
RECORDS = 120
# How many cases of each group (encoder, layout, form) to keep.
QUOTA = {"wrapped": 30, "one-line": 12}
MARK = "END-OF-FILE-SHOWN"

PHP = r"""
$records = json_decode(stream_get_contents(STDIN), true);
if ($argv[1] === "pretty") {
    echo json_encode($records, JSON_PRETTY_PRINT), "\n";
} else {
    foreach ($records as $record) {
        echo json_encode($record), "\n";
    }
}
"""
PERL = r"""
use JSON::PP;
local $/;
my $records = decode_json(<STDIN>);
my $json = JSON::PP->new->escape_slash->canonical;
if ($ARGV[0] eq "pretty") {
    print $json->pretty->encode($records);
} else {
    print $json->encode($_), "\n" for @$records;
}
"""
ENCODERS = {"php": ["php", "-r", PHP, "--"], "perl": ["perl", "-e", PERL]}


def lines_of(name):
    with open(os.path.join(HERE, name), encoding="ascii") as f:
        return [line.rstrip("\n") for line in f if line.strip()]


def records(rng):
    urls = sorted(set(lines_of("urls.txt")))
    prose = lines_of("prose.txt")
    out = []
    for i, url in enumerate(rng.sample(urls, RECORDS)):
        out.append({"id": 1000 + i, "title": rng.choice(prose), "url": url,
                    "updated": "2026-%02d-%02dT%02d:%02d:00Z" % (rng.randrange(1, 13), rng.randrange(1, 29),
                                                                 rng.randrange(24), rng.randrange(60))})
    return out


def encoded(encoder, layout, data):
    done = subprocess.run(ENCODERS[encoder] + [layout], input=json.dumps(data), capture_output=True,
                          text=True, check=True)
    return done.stdout


def on_screen(path, width, work):
    """The file as cat shows it in tmux at the width, read back from the
    pane's history."""
    socket = "json-%d-%d" % (width, os.getpid())
    conf = os.path.join(work, "tmux.conf")
    with open(conf, "w") as f:
        f.write("set -g history-limit 100000\nset -g remain-on-exit on\n")
    tmux = ["tmux", "-L", socket]
    try:
        # The mark after the file tells that tmux has read all of cat's
        # output; the lines before it are the file as shown.
        subprocess.run(tmux + ["-f", conf, "new-session", "-d", "-s", "json", "-x", str(width), "-y", "40",
                               "cat %s; echo %s" % (path, MARK)], check=True)
        end = time.time() + 30
        while time.time() < end:
            screen = subprocess.run(tmux + ["capture-pane", "-p", "-S", "-", "-E", "-", "-t", "json"],
                                    capture_output=True, text=True, check=True).stdout
            if "\n" + MARK + "\n" in screen:
                return screen[:screen.index("\n" + MARK + "\n") + 1]
            time.sleep(0.1)
        raise SystemExit("cat did not end in tmux " + socket)
    finally:
        subprocess.run(tmux + ["kill-server"], capture_output=True)
        try:
            os.unlink(os.path.join("/tmp", "tmux-%d" % os.getuid(), socket))
        except OSError:
            pass


def escaped(url):
    return url.replace("/", "\\/")


def found_in(screen, url):
    text = escaped(url)
    pattern = re.compile('(?:(?<=")|(?<="\n))' + re.escape(text[0]) +
                         "".join("\n?" + re.escape(c) for c in text[1:]) + '(?=\n?")')
    return pattern.search(screen)


def versions():
    php = subprocess.run(["php", "--version"], capture_output=True, text=True).stdout.splitlines()[0]
    perl = subprocess.run(["perl", "-MJSON::PP", "-e", "printf 'JSON::PP %s, perl %vd', $JSON::PP::VERSION, $^V"],
                          capture_output=True, text=True).stdout
    tmux = subprocess.run(["tmux", "-V"], capture_output=True, text=True).stdout.strip()
    return "%s; %s; %s" % (" ".join(php.split()[:2]), perl, tmux)


def main():
    rng = random.Random(SEED)
    data = records(rng)
    work = tempfile.mkdtemp(prefix="json_wraps-")
    found = collections.OrderedDict()
    missing = 0
    try:
        for encoder in ENCODERS:
            for layout in ("compact", "pretty"):
                path = os.path.join(work, "%s-%s.json" % (encoder, layout))
                with open(path, "w") as f:
                    f.write(encoded(encoder, layout, data))
                for width in WIDTHS:
                    screen = on_screen(path, width, work)
                    for record in data:
                        match = found_in(screen, record["url"])
                        if match is None:
                            missing += 1
                            continue
                        form = "wrapped" if "\n" in match.group() else "one-line"
                        first_line = screen.rfind("\n", 0, match.start()) + 1
                        last_line = screen.rfind("\n", 0, match.end()) + 1
                        last_end = screen.find("\n", match.end())
                        found.setdefault((encoder, layout, form), []).append({
                            "width": width, "url": record["url"],
                            "lines": screen[first_line:last_end].split("\n"),
                            "first": match.start() - first_line, "last": match.end() - last_line,
                            # The quotes on the URL's own lines, or cut off by the terminal.
                            "open": '"' if screen[match.start() - 1] == '"' else "none",
                            "close": '"' if screen[match.end()] == '"' else "none"})
    finally:
        shutil.rmtree(work, ignore_errors=True)
    chosen = []
    for key in sorted(found):
        cases = found[key]
        picked = sorted(rng.sample(range(len(cases)), min(QUOTA[key[2]], len(cases))))
        chosen += [(key, cases[i]) for i in picked]
    counts = ", ".join("%s %d" % ("/".join(key), len(found[key])) for key in sorted(found))
    with open(os.path.join(HERE, "json_wraps.txt"), "w", encoding="ascii") as out:
        out.write("# URLs in JSON strings with every \"/\" written \"\\/\", as the encoders\n"
                  "# wrote them (%s),\n"
                  "# shown by cat in tmux at widths %s and read back with\n"
                  "# \"tmux capture-pane -p -S - -E -\", made by json_wraps.py. %d records,\n"
                  "# each encoded compact (one a line) and pretty. URLs found per\n"
                  "%s;\n"
                  "# not found again: %d. Each case: the encoder, the layout, the form\n"
                  "# (one-line, or wrapped by the terminal), the terminal's width, the\n"
                  "# quotes before and after the URL on its lines (\" or none), the\n"
                  "# columns where the URL (escaped, within its quotes) begins on its first\n"
                  "# line and ends on its last; the URL unescaped; the lines it covers, each\n"
                  "# behind \"|\".\n"
                  % (versions(), " ".join(map(str, WIDTHS)), len(data),
                     textwrap.fill("encoder/layout/form: " + counts, 76, initial_indent="# ",
                                   subsequent_indent="# "), missing))
        for (encoder, layout, form), case in chosen:
            out.write("\ncase tool=%s layout=%s form=%s width=%d escaped=slash open=%s close=%s"
                      " first=%d last=%d\n"
                      % (encoder, layout, form, case["width"], case["open"], case["close"],
                         case["first"], case["last"]))
            out.write("url %s\n" % case["url"])
            out.write("".join("|%s\n" % line for line in case["lines"]))


if __name__ == "__main__":
    main()
