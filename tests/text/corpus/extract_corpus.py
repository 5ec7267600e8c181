#!/usr/bin/env python3
"""Extracts the real-content corpus once: URLs and lines of prose from the
documentation that Debian packages install (/usr/share/doc), a fixed random
choice of each. extract_corpus.py [DOC_DIR] writes urls.txt and prose.txt
beside this script, one entry a line, sorted.

The texts the test copies are shaped from these files, which are checked in,
so the test does not depend on what a machine has installed."""
import gzip
import os
import random
import re
import sys

URL = re.compile(r"https?://[A-Za-z0-9._~:/?#@!$&*+,;=%-]+")
# Plain English prose: words, digits and the common punctuation, no URL.
PROSE = re.compile(r"[A-Z][A-Za-z0-9 ,.;:'()-]{24,74}[a-z.,;:)]")
SEED = 20261219


def doc_texts(root):
    for folder, _, names in sorted(os.walk(root)):
        for name in sorted(names):
            path = os.path.join(folder, name)
            if os.path.islink(path):
                continue
            try:
                if name.endswith(".gz"):
                    with gzip.open(path, "rb") as f:
                        data = f.read(1 << 20)
                else:
                    with open(path, "rb") as f:
                        data = f.read(1 << 20)
            except (OSError, EOFError):
                continue
            if b"\0" in data[:4096]:
                continue  # not text
            yield data.decode("utf-8", "replace")


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/doc"
    urls, prose = set(), set()
    for text in doc_texts(root):
        for url in URL.findall(text):
            url = url.rstrip(".,;:)!'*")
            if 20 <= len(url) <= 160 and url.count("://") == 1:
                urls.add(url)
        for line in text.splitlines():
            line = line.strip()
            if PROSE.fullmatch(line) and len(line.split()) >= 5 and "  " not in line:
                prose.add(line)
    rng = random.Random(SEED)
    by_length = sorted(urls)
    short = [u for u in by_length if len(u) < 50]
    middle = [u for u in by_length if 50 <= len(u) < 80]
    long = [u for u in by_length if len(u) >= 80]
    hyphened = [u for u in middle + long if "-" in u.split("://", 1)[1]]
    chosen = set(rng.sample(short, 80) + rng.sample(middle, 100) + rng.sample(long, 100) +
                 rng.sample(hyphened, 60))
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "urls.txt"), "w") as f:
        f.write("".join(u + "\n" for u in sorted(chosen)))
    with open(os.path.join(here, "prose.txt"), "w") as f:
        f.write("".join(p + "\n" for p in sorted(rng.sample(sorted(prose), 300))))


if __name__ == "__main__":
    main()
