"""An independent model of what vorlent leaves on the clipboard for a text:
the repaired URL, or None when the text is to be left alone."""
import re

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


def another_url(rest):
    """An http:// or https:// right after whitespace, behind the URL's start
    (the first unit that is neither backslash nor line break)."""
    start = len(rest) - len(rest.lstrip("\\\r\n"))
    return any(rest[i - 1] in SPACES and rest.startswith(("http://", "https://"), i)
               for i in range(start + 1, len(rest)))


def unindented(rest, indent):
    """The first line's indentation removed where exactly it follows a line
    break (with no more whitespace behind it)."""
    if not indent:
        return rest
    out, i = [], 0
    while i < len(rest):
        out.append(rest[i])
        after = rest[i + 1 + len(indent):i + 2 + len(indent)]
        if rest[i] in "\r\n" and rest.startswith(indent, i + 1) and not (
                after and after in SPACES and after not in "\r\n"):
            i += len(indent)
        i += 1
    return "".join(out)


def cut_line_goes_on(text):
    """The first whitespace that cuts the text stands right after a line
    break, and more than whitespace follows it on its line."""
    cut = next((i for i, c in enumerate(text) if c in SPACES and c not in "\r\n"), None)
    if cut is None or cut == 0 or text[cut - 1] not in "\r\n":
        return False
    line = re.split("[\r\n]", text[cut + 1:], maxsplit=1)[0]
    return any(c not in SPACES for c in line)


def repair(text):
    text = text.split("\0", 1)[0]
    rest = text.lstrip("".join(SPACES))
    skipped = len(rest) != len(text)
    head = joined(rest)[0][:10]
    prefix = next((p for p in PREFIXES if head.startswith(p)), None)
    if prefix is None:
        return None
    lead = text[:len(text) - len(rest)]
    indent = re.split("[\r\n]", lead)[-1]
    body_text = unindented(rest, indent)
    if another_url(rest) or cut_line_goes_on(body_text):
        return None  # a list, a passage, or a line that is not the URL's
    missing = prefix.startswith("t")
    body, changed = joined(body_text)
    if not (missing or changed or skipped):
        return None
    return ("h" if missing else "") + body
