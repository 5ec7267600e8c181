#!/usr/bin/env python3
# Turns the pixel rows of res/icons.txt into .ico files: one 16x16 image each,
# 4 bits per pixel over the standard 16-colour palette, with a 1-bit mask.
"""usage: make_icons.py ICONS_TXT OUTPUT_DIR"""

import os
import struct
import sys

SIZE = 16

# The standard 16-colour palette as (red, green, blue), entries 0 to 15.
PALETTE = [
    (0x00, 0x00, 0x00), (0x80, 0x00, 0x00), (0x00, 0x80, 0x00), (0x80, 0x80, 0x00),
    (0x00, 0x00, 0x80), (0x80, 0x00, 0x80), (0x00, 0x80, 0x80), (0x80, 0x80, 0x80),
    (0xC0, 0xC0, 0xC0), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]


class SourceError(Exception):
    pass


def parse(path):
    """Returns {file name: 16 rows} in source order."""
    colours = {}
    icons = {}
    current = None
    with open(path, encoding="utf-8") as source:
        for number, raw in enumerate(source, 1):
            line = raw.strip()
            where = f"{path}:{number}"
            if not line or line.startswith("#"):
                continue
            words = line.split()
            if words[0] == "colour":
                if len(words) < 3 or len(words[1]) != 1 or words[1] == ".":
                    raise SourceError(f"{where}: expected 'colour <letter> <entry> <name>'")
                entry = int(words[2])
                if not 0 <= entry < len(PALETTE):
                    raise SourceError(f"{where}: palette entry {entry} is not 0..15")
                colours[words[1]] = entry
            elif words[0] == "icon":
                if len(words) != 2:
                    raise SourceError(f"{where}: expected 'icon <file name>'")
                current = words[1]
                if current in icons:
                    raise SourceError(f"{where}: {current} appears twice")
                icons[current] = []
            else:
                if current is None:
                    raise SourceError(f"{where}: a pixel row before any 'icon' line")
                rows = icons[current]
                if len(rows) == SIZE:
                    raise SourceError(f"{where}: {current} has more than {SIZE} rows")
                if len(line) != SIZE:
                    raise SourceError(f"{where}: row has {len(line)} pixels, not {SIZE}")
                for letter in line:
                    if letter != "." and letter not in colours:
                        raise SourceError(f"{where}: unknown pixel letter {letter!r}")
                rows.append(line)
    for name, rows in icons.items():
        if len(rows) != SIZE:
            raise SourceError(f"{path}: {name} has {len(rows)} rows, not {SIZE}")
    if not icons:
        raise SourceError(f"{path}: no icon")
    return colours, icons


def icon_image(rows, colours):
    """The image as an icon stores it: header, palette, colour rows, mask rows."""
    colour_rows = []
    mask_rows = []
    for row in reversed(rows):  # bitmaps are stored bottom-up
        indices = [0 if p == "." else colours[p] for p in row]
        # Transparent pixels are black under a set mask bit, so drawing leaves
        # the background as it was.
        colour_rows.append(bytes((indices[i] << 4) | indices[i + 1] for i in range(0, SIZE, 2)))
        bits = 0
        for p in row:
            bits = (bits << 1) | (p == ".")
        mask_rows.append(struct.pack(">H", bits) + b"\0\0")  # rows padded to 32 bits
    colour_data = b"".join(colour_rows)
    mask_data = b"".join(mask_rows)
    # BITMAPINFOHEADER; the height counts the colour and the mask bitmap.
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, 2 * SIZE, 1, 4, 0,
                         len(colour_data) + len(mask_data), 0, 0, 0, 0)
    palette = b"".join(bytes((b, g, r, 0)) for r, g, b in PALETTE)
    return header + palette + colour_data + mask_data


def icon_file(image):
    """ICONDIR with one ICONDIRENTRY, then the image."""
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 16, 0, 1, 4, len(image), 6 + 16)
    return directory + entry + image


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        colours, icons = parse(argv[1])
    except (SourceError, ValueError) as error:
        print(f"make_icons: {error}", file=sys.stderr)
        return 1
    os.makedirs(argv[2], exist_ok=True)
    for name, rows in icons.items():
        target = os.path.join(argv[2], name)
        with open(target + ".tmp", "wb") as out:
            out.write(icon_file(icon_image(rows, colours)))
        os.replace(target + ".tmp", target)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
