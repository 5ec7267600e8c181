"""The repair cases of repair_cases.txt for the Python tools (the fuzz seeds,
the e2e tests), and the text notation they are written in."""
import collections
import os

CASE_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "repair_cases.txt")
NAMED = {"CR": 0x0D, "LF": 0x0A, "TAB": 0x09, "SP": 0x20, "NBSP": 0xA0, "VT": 0x0B,
         "FF": 0x0C, "NEL": 0x85, "BSL": 0x5C, "NUL": 0x00}

# repaired: the repaired text, or None when the text is left as it is.
Case = collections.namedtuple("Case", "where given repaired")


def units(notation):
    """A text in the notation, as a list of UTF-16 code units."""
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


def text(notation):
    """A text in the notation as a Python string of code units (a surrogate
    stays one unit, paired or not)."""
    return "".join(map(chr, units(notation)))


def cases(path=CASE_FILE):
    out = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            cells = [cell.strip() for cell in line.split("|")]
            where = "repair_cases.txt:%d" % number
            if cells[1:] in (["left alone"], ["not a URL"]):
                out.append(Case(where, text(cells[0]), None))
            elif len(cells) == 3 and cells[1] and cells[2].isdigit():
                out.append(Case(where, text(cells[0]), text(cells[1])))
            else:
                raise ValueError("%s: not a case: %s" % (where, line))
    return out
