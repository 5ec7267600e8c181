#!/usr/bin/env python3
"""Writes the seed corpora for the fuzz targets from seeds/*.txt:
make_corpus.py OUT_DIR makes OUT_DIR/repair and OUT_DIR/copy, one file a seed,
the text as little-endian UTF-16 (the copy seeds led by their room byte)."""
import os
import sys

NAMED = {"CR": 0x0D, "LF": 0x0A, "TAB": 0x09, "SP": 0x20, "NBSP": 0xA0, "VT": 0x0B,
         "FF": 0x0C, "NEL": 0x85, "BSL": 0x5C, "NUL": 0x00}


def units(notation):
    if notation == "the empty text":
        return []
    out = []
    for piece in notation.split():
        if piece in NAMED:
            out.append(NAMED[piece])
        elif len(piece) == 6 and piece.startswith("U+"):
            out.append(int(piece[2:], 16))
        else:
            out.extend(ord(c) for c in piece)
    return out


def utf16le(codes):
    return b"".join(c.to_bytes(2, "little") for c in codes)


def lines(path):
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line and not line.startswith("#"):
                yield line


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1]
    for name in ("repair", "copy"):
        os.makedirs(os.path.join(out, name), exist_ok=True)
    for i, line in enumerate(lines(os.path.join(here, "seeds", "repair.txt"))):
        with open(os.path.join(out, "repair", "seed%03d" % i), "wb") as f:
            f.write(utf16le(units(line)))
    for i, line in enumerate(lines(os.path.join(here, "seeds", "copy.txt"))):
        room, notation = line.split("\t", 1)
        with open(os.path.join(out, "copy", "seed%03d" % i), "wb") as f:
            f.write(bytes([(int(room) - 1) % 48]) + utf16le(units(notation)))


if __name__ == "__main__":
    main()
