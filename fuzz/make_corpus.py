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


SEEDS_PER_CORPUS = 24


def selections(path):
    """The texts of a corpus file's cases, from the URL's first unit to its
    last, the lines joined by CR LF."""
    case = None
    with open(path, encoding="utf-8") as f:
        for line in list(f) + ["case"]:
            line = line.rstrip("\n")
            if line.startswith("case"):
                if case and case["lines"]:
                    rows = case["lines"]
                    rows[-1] = rows[-1][: case["last"]]
                    rows[0] = rows[0][case["first"]:]
                    yield "\r\n".join(rows)
                fields = dict(f.split("=", 1) for f in line.split()[1:] if "=" in f)
                case = {"first": int(fields.get("first", 0)), "last": int(fields.get("last", 0)),
                        "lines": []}
            elif case is not None and line.startswith("|"):
                case["lines"].append(line[1:])


def utf16_units(text):
    """A str as UTF-16 code units."""
    data = text.encode("utf-16-le")
    return [int.from_bytes(data[i:i + 2], "little") for i in range(0, len(data), 2)]


def main():
    out = sys.argv[1]
    for name in ("repair", "copy"):
        os.makedirs(os.path.join(out, name), exist_ok=True)
    for i, case in enumerate(repair_cases.cases()):
        with open(os.path.join(out, "repair", "seed%03d" % i), "wb") as f:
            f.write(utf16le(map(ord, case.given)))
    # URLs as real programs broke them: each corpus's first cases, selected
    # from the URL's first unit to its last.
    corpus = os.path.join(HERE, "..", "tests", "text", "corpus")
    for name in ("pdf_wraps.txt", "json_wraps.txt", "chat_wraps.txt"):
        for i, text in enumerate(list(selections(os.path.join(corpus, name)))[:SEEDS_PER_CORPUS]):
            seed = "%s%03d" % (name.split("_")[0], i)
            with open(os.path.join(out, "repair", seed), "wb") as f:
                f.write(utf16le(utf16_units(text)))
    for i, line in enumerate(lines(os.path.join(HERE, "seeds", "copy.txt"))):
        room, notation = line.split("\t", 1)
        with open(os.path.join(out, "copy", "seed%03d" % i), "wb") as f:
            f.write(bytes([(int(room) - 1) % 48]) + utf16le(repair_cases.units(notation)))


if __name__ == "__main__":
    main()
