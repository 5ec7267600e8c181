#!/usr/bin/env python3
"""Renders the installed manual pages with man (man-db and groff) in a UTF-8
locale at several terminal widths and keeps the URLs that the formatter broke
across lines, a fixed random choice of them, in man_wraps.txt beside this
script.

    man_wraps.py [--cache FILE] [MAN_DIR]

MAN_DIR defaults to /usr/share/man (its sections man1 to man8, English
pages only). Each page that holds "http://" or "https://" is rendered once
very wide, where no URL is broken, which gives the real URLs in their order,
and then at each width of WIDTHS, where each URL is found again with the
line breaks (and whatever stands at them) that the formatter put in. --cache
keeps those findings in FILE, so that a second run only chooses again.

Each break is classed by what stands before it: the formatter's hyphen
(U+2010 or U+00AD, not part of the URL), the URL's own "-", or nothing. A
URL is "hyphen" when every break carries the formatter's hyphen, otherwise
"delimited" when it stands directly between U+27E8 and U+27E9, "<" and ">" or
two '"', otherwise "own-hyphen" when every other break follows the URL's own
"-", otherwise "bare".

The test reads only man_wraps.txt, which is checked in, so it does not
depend on the pages a machine has installed."""
import concurrent.futures
import gzip
import json
import os
import random
import re
import subprocess
import sys

WIDTHS = (60, 80, 120)
WIDE = 3000
SEED = 20261219
# How many cases of each group to keep.
QUOTA = {"hyphen": 150, "delimited": 100, "own-hyphen": 50, "bare": 50}

URL = re.compile(r"https?://[A-Za-z0-9._~:/?#@!$&*+,;=%()-]+")
HYPHENS = "\u2010\u00ad"
BREAK = "(?:[" + HYPHENS + "]?\n *)?"
TAIL = ".,;:!?)]>\u27e9\""
CLOSER = {"\u27e8": "\u27e9", "<": ">", '"': '"'}


def env(width):
    # man-db reads the width from MANWIDTH and picks groff's utf8 device
    # from the locale; piped, it writes plain text with no pager.
    out = dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH=str(width))
    for name in ("MANOPT", "MANPAGER", "PAGER", "MAN_KEEP_FORMATTING", "GROFF_SGR"):
        out.pop(name, None)
    return out


def render(path, width):
    done = subprocess.run(["man", "-l", path], env=env(width), capture_output=True, timeout=120)
    return done.stdout.decode("utf-8", "replace")


def versions():
    def first_line(tool):
        done = subprocess.run([tool, "--version"], capture_output=True, text=True)
        return done.stdout.splitlines()[0] if done.stdout else tool
    return "%s, %s" % (first_line("man"), first_line("groff"))


def pages(root):
    for section in range(1, 9):
        folder = os.path.join(root, "man%d" % section)
        if not os.path.isdir(folder):
            continue
        for name in sorted(os.listdir(folder)):
            path = os.path.join(folder, name)
            if os.path.islink(path) or not os.path.isfile(path):
                continue
            try:
                opener = gzip.open if name.endswith(".gz") else open
                with opener(path, "rb") as f:
                    source = f.read()
            except (OSError, EOFError):
                continue
            if b"http://" in source or b"https://" in source:
                yield path


def trimmed(url):
    """The URL without the sentence's punctuation behind it."""
    while url and (url[-1] in ".,;:!?*" or (url[-1] == ")" and url.count(")") > url.count("("))):
        url = url[:-1]
    return url


def real_urls(wide):
    for line in wide.splitlines():
        if len(line) > WIDE - 100:
            continue  # a paragraph the wide rendering broke as well
        for found in URL.finditer(line):
            url = trimmed(found.group())
            if len(url) > len("https://x"):
                yield url


def breaks(piece):
    """What stands at each line break of the rendered piece of the URL."""
    kinds = []
    for i, c in enumerate(piece):
        if c != "\n":
            continue
        before = piece[i - 1] if i > 0 else ""
        if before and before in HYPHENS:
            kinds.append("hyphen")
        elif before == "-":
            kinds.append("own-hyphen")
        else:
            kinds.append("bare")
    return kinds


def wrapped_urls(path):
    """Each URL of the page that a width breaks, with the lines it covers."""
    found = []
    urls = list(real_urls(render(path, WIDE)))
    if not urls:
        return found
    for width in WIDTHS:
        text = render(path, width)
        at = 0
        for url in urls:
            pattern = re.escape(url[0]) + "".join(BREAK + re.escape(c) for c in url[1:])
            match = re.compile(pattern).search(text, at)
            if match is None:
                continue
            at = match.end()
            piece = match.group()
            if "\n" not in piece:
                continue
            first_line = text.rfind("\n", 0, match.start()) + 1
            last_end = text.find("\n", match.end())
            last_end = len(text) if last_end < 0 else last_end
            last_line = text.rfind("\n", 0, match.end()) + 1
            found.append({
                "page": os.path.basename(path),
                "width": width,
                "url": url,
                "lines": text[first_line:last_end].split("\n"),
                "first": match.start() - first_line,
                "last": match.end() - last_line,
                "breaks": breaks(piece),
                "before": text[match.start() - 1] if match.start() > 0 else "",
                "after": text[match.end()] if match.end() < len(text) else "",
            })
    return found


def group(case):
    kinds = case["breaks"]
    if all(k == "hyphen" for k in kinds):
        return "hyphen"
    if CLOSER.get(case["before"]) == case["after"] and case["after"]:
        return "delimited"
    if "bare" not in kinds:
        return "own-hyphen"
    return "bare"


def findings(root, cache):
    if cache and os.path.exists(cache):
        with open(cache, encoding="utf-8") as f:
            return json.load(f)
    with concurrent.futures.ThreadPoolExecutor(3) as pool:
        found = [c for page in pool.map(wrapped_urls, list(pages(root))) for c in page]
    if cache:
        with open(cache, "w", encoding="utf-8") as f:
            json.dump(found, f, ensure_ascii=False)
    return found


def tail(case):
    """What follows the URL up to the next blank: punctuation, delimiters."""
    last = case["lines"][-1]
    end = case["last"]
    while end < len(last) and last[end] != " ":
        end += 1
    return last[case["last"]:end]


def usable(case):
    # Where anything but the sentence's punctuation and closing delimiters
    # follows the URL (a shell quote, a backslash, a template's "${NAME}"),
    # where the URL ends is not known. The test indexes the lines by UTF-16
    # unit: keep to the BMP.
    return (all(c in TAIL for c in tail(case)) and
            all(ord(c) < 0x10000 and c != "\t" for line in case["lines"] for c in line))


def choose(found):
    """Per group, every case where there are at most its quota, else the
    quota's worth of distinct URLs, one case each; the hyphen group half from
    the Google Cloud CLI's pages (most of man1) and half from the others."""
    rng = random.Random(SEED)
    by_group = {name: [] for name in QUOTA}
    for case in found:
        if usable(case):
            by_group[group(case)].append(case)
    chosen = []
    for name, quota in QUOTA.items():
        cases = by_group[name]
        if len(cases) <= quota:
            chosen += [(name, case) for case in cases]
            continue
        strata = ([[c for c in cases if c["page"].startswith("gcloud")],
                   [c for c in cases if not c["page"].startswith("gcloud")]]
                  if name == "hyphen" else [cases])
        for stratum in strata:
            urls = {}
            for case in stratum:
                urls.setdefault(case["url"], []).append(case)
            for url in sorted(rng.sample(sorted(urls), min(quota // len(strata), len(urls)))):
                chosen.append((name, urls[url][rng.randrange(len(urls[url]))]))
    dropped = sum(1 for case in found if not usable(case))
    return chosen, {name: len(set(c["url"] for c in cases)) for name, cases in by_group.items()}, dropped


def main():
    args = sys.argv[1:]
    cache = None
    if args[:1] == ["--cache"]:
        cache, args = args[1], args[2:]
    root = args[0] if args else "/usr/share/man"
    found = findings(root, cache)
    chosen, available, dropped = choose(found)
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "man_wraps.txt"), "w", encoding="utf-8") as f:
        f.write("# URLs that man broke across lines (%s, LC_ALL=C.UTF-8, MANWIDTH %s),\n"
                "# made by man_wraps.py. Each case: its page, the width (MANWIDTH), the\n"
                "# group of its breaks, the columns where the URL begins on its first\n"
                "# line and ends on its last; the URL; the lines it covers, each behind \"|\".\n"
                "# Broken URLs found: %d, %d of them with unclear ends left out; distinct\n"
                "# URLs per group: %s.\n"
                % (versions(), " ".join(map(str, WIDTHS)), len(found), dropped,
                   ", ".join("%s %d" % kv for kv in available.items())))
        for name, case in chosen:
            f.write("\ncase page=%s width=%d breaks=%s first=%d last=%d\n"
                    % (case["page"], case["width"], name, case["first"], case["last"]))
            f.write("url %s\n" % case["url"])
            f.write("".join("|%s\n" % line for line in case["lines"]))


if __name__ == "__main__":
    main()
