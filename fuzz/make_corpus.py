#!/usr/bin/env python3
"""Writes the seed corpora for the fuzz targets: make_corpus.py OUT_DIR makes
OUT_DIR/repair (the texts of the repair cases, tests/text/repair_cases.txt)
and OUT_DIR/copy (from seeds/copy.txt), one file a seed, the text as
little-endian UTF-16 (the copy seeds led by their room byte)."""
import os
import sys

sys.dont_write_bytecode = True  # keep the source tree clean
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "text"))
import repair_cases  # noqa: E402


def utf16le(codes):
    return b"".join(c.to_bytes(2, "little") for c in codes)


def lines(path):
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line and not line.startswith("#"):
                yield line


def main():
    out = sys.argv[1]
    for name in ("repair", "copy"):
        os.makedirs(os.path.join(out, name), exist_ok=True)
    for i, case in enumerate(repair_cases.cases()):
        with open(os.path.join(out, "repair", "seed%03d" % i), "wb") as f:
            f.write(utf16le(map(ord, case.given)))
    for i, line in enumerate(lines(os.path.join(HERE, "seeds", "copy.txt"))):
        room, notation = line.split("\t", 1)
        with open(os.path.join(out, "copy", "seed%03d" % i), "wb") as f:
            f.write(bytes([(int(room) - 1) % 48]) + utf16le(repair_cases.units(notation)))


if __name__ == "__main__":
    main()
