#!/usr/bin/env python3
"""Writes an application manifest without its comments and the blanks between
its elements: both are read by nobody once the manifest is a resource of
vorlent.exe, and they cost it a sector.

    compact_manifest.py IN OUT
"""
import re
import sys


def compact(text):
    text = re.sub(r"<!--.*?-->", "", text, flags=re.S)
    text = re.sub(r">\s+<", "><", text)
    return text.strip() + "\n"


def main():
    source, target = sys.argv[1:3]
    with open(source, encoding="utf-8") as f:
        text = compact(f.read())
    with open(target, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


if __name__ == "__main__":
    main()
