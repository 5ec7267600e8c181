"""An independent model of what vorlent leaves on the clipboard for a text:
the repaired URL, or None when the text is to be left alone."""

PREFIXES = ("http://", "https://", "ttp://", "ttps://")
# Whitespace: a fixed set below 0x100, and what Wine's GetStringTypeW calls
# C1_SPACE from 0x100 up.
SPACES = set("\t\n\u000b\u000c\r \u00a0\u1680\u2028\u2029\u202f\u205f\u3000") | {
    chr(c) for c in range(0x2000, 0x200B)}


def joined(text):
    """(the text with line breaks and the backslashes before them removed,
    cut at other whitespace, trailing backslashes dropped; changed)."""
    out, pending, changed = [], 0, False
    for c in text:
        if c in SPACES and c not in "\r\n":
            return "".join(out), True
        if c == "\\":
            pending += 1
        elif c in "\r\n":
            pending, changed = 0, True
        else:
            out.append("\\" * pending + c)
            pending = 0
    return "".join(out), changed


def repair(text):
    text = text.split("\0", 1)[0]
    rest = text.lstrip("".join(SPACES))
    skipped = len(rest) != len(text)
    head = joined(rest)[0][:10]
    prefix = next((p for p in PREFIXES if head.startswith(p)), None)
    if prefix is None:
        return None
    missing = prefix.startswith("t")
    body, changed = joined(rest)
    if not (missing or changed or skipped):
        return None
    return ("h" if missing else "") + body
