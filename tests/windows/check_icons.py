#!/usr/bin/env python3
# Reads the two tray icons back out of the built vorlent.exe and compares every
# pixel, the palette and the resource layout with the pictures as drawn here.
"""usage: check_icons.py PE_RESOURCES_DIR vorlent.exe"""

import os
import struct
import sys

# The e2e tests load this file for EXPECTED, from another folder.
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_support import arguments, pe_resources, report  # noqa: E402

# The pictures, row 0 at the top: "." transparent, B blue, K black, R red.
# Kept here on purpose rather than read from res/icons.txt, so that a slip in
# the source or in the generator shows up.
EXPECTED = {
    256: [
        "................",
        "......BBBBB.....",
        ".....BBBBBBBB...",
        "....BBBBKKBBBK..",
        "...BBBBKK.BBBK..",
        "..BBBBKK..BBBK..",
        "..BBBBK...BBBK..",
        "..BBBKK....KKK..",
        ".BBBBK..........",
        ".BBBBK..........",
        "..BBBK.....B....",
        "..BBBB....BBB...",
        "..BBBBB.BBBBKK..",
        "...BBBBBBBBKK...",
        "....BBBBBKKK....",
        ".....KKKKK......",
    ],
    257: [
        "................",
        "......BBBBB.....",
        "..RR.BBBBBBBRR..",
        "..RRRBBBKKBRRR..",
        "...RRRBKK.RRRK..",
        "..BBRRRK.RRRBK..",
        "..BBBRRRRRRBBK..",
        "..BBBKRRRR.KKK..",
        ".BBBBKRRRR......",
        ".BBBBRRRRRR.....",
        "..BBRRR..RRR....",
        "..BRRR....RRR...",
        "..RRRBB.BBBRRR..",
        "..RRBBBBBBBKRR..",
        "....BBBBBKKK....",
        ".....KKKKK......",
    ],
}
# Palette entries of the letters; a transparent pixel is entry 0 under a set
# mask bit, which leaves the background unchanged when drawn.
ENTRY = {"B": 12, "K": 0, "R": 9, ".": 0}
STANDARD_PALETTE = [
    (0x00, 0x00, 0x00), (0x80, 0x00, 0x00), (0x00, 0x80, 0x00), (0x80, 0x80, 0x00),
    (0x00, 0x00, 0x80), (0x80, 0x00, 0x80), (0x00, 0x80, 0x80), (0x80, 0x80, 0x80),
    (0xC0, 0xC0, 0xC0), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]
ENGLISH_US = 1033


def check_image(group_id, image, problems):
    """Compares one RT_ICON image (a DIB with its mask) with EXPECTED."""
    def fail(text):
        problems.append(f"icon {group_id}: {text}")

    if len(image) < 40:
        return fail(f"image is {len(image)} bytes, too short for a BITMAPINFOHEADER")
    (size, width, height, planes, bits, compression, _, _, _, used, _) = struct.unpack_from(
        "<IiiHHIIiiII", image, 0)
    header = (size, width, height, planes, bits, compression)
    if header != (40, 16, 32, 1, 4, 0) or used not in (0, 16):
        return fail(f"header (size, width, height, planes, bits, compression) = {header}, "
                    f"colours used {used}; expected (40, 16, 32, 1, 4, 0) with 16 colours")
    palette = [tuple(image[40 + 4 * i + 2 - c] for c in range(3)) for i in range(16)]
    for i, (seen, wanted) in enumerate(zip(palette, STANDARD_PALETTE)):
        if seen != wanted:
            fail(f"palette entry {i} is {seen}, expected {wanted}")
    colour_at = 40 + 64
    mask_at = colour_at + 16 * 8
    if len(image) < mask_at + 16 * 4:
        return fail(f"image is {len(image)} bytes, expected {mask_at + 16 * 4}")
    for row, wanted in enumerate(EXPECTED[group_id]):
        stored = 15 - row  # bottom-up
        colours = image[colour_at + 8 * stored:colour_at + 8 * stored + 8]
        (mask,) = struct.unpack_from(">H", image, mask_at + 4 * stored)
        for col, letter in enumerate(wanted):
            entry = (colours[col // 2] >> (4 if col % 2 == 0 else 0)) & 0xF
            transparent = (mask >> (15 - col)) & 1
            want_transparent = int(letter == ".")
            if entry != ENTRY[letter] or transparent != want_transparent:
                fail(f"row {row} column {col}: palette entry {entry}, mask {transparent}; "
                     f"expected {letter!r}: entry {ENTRY[letter]}, mask {want_transparent}")


def check_language(versions, what, problems):
    """One version of the resource, in English (US)."""
    languages = [lang for lang, _ in versions]
    if languages != [ENGLISH_US]:
        problems.append(f"{what}: languages {languages}, expected [{ENGLISH_US}]")


def main(argv):
    tools, exe = arguments(argv, 2, __doc__)
    pe = pe_resources(tools)
    problems = []
    resources = pe.PeFile(exe).resources()
    by_key = {}
    for rtype, name, lang, data in resources:
        by_key.setdefault((rtype, name), []).append((lang, data))
    groups = sorted(name for rtype, name, _, _ in resources if rtype == pe.RT_GROUP_ICON)
    if groups != [256, 257]:
        problems.append(f"icon groups {groups}, expected [256, 257]")
    images = [name for rtype, name, _, _ in resources if rtype == pe.RT_ICON]
    if len(images) != 2:
        problems.append(f"icon images {images}, expected one for each group")
    for group_id in sorted(EXPECTED):
        versions = by_key.get((pe.RT_GROUP_ICON, group_id), [])
        check_language(versions, f"icon group {group_id}", problems)
        if not versions:
            continue
        group = versions[0][1]
        reserved, kind, count = struct.unpack_from("<HHH", group, 0)
        if (reserved, kind, count) != (0, 1, 1):
            problems.append(f"icon group {group_id}: (reserved, type, images) = "
                            f"{(reserved, kind, count)}, expected (0, 1, 1)")
            continue
        (width, height, colours, _, planes, bits, size, image_id) = struct.unpack_from(
            "<BBBBHHIH", group, 6)
        if (width, height, colours, planes, bits) != (16, 16, 16, 1, 4):
            problems.append(f"icon group {group_id}: entry (width, height, colours, planes, "
                            f"bits) = {(width, height, colours, planes, bits)}, "
                            f"expected (16, 16, 16, 1, 4)")
        images = by_key.get((pe.RT_ICON, image_id), [])
        check_language(images, f"icon {image_id} of group {group_id}", problems)
        if not images:
            continue
        if len(images[0][1]) != size:
            problems.append(f"icon group {group_id}: entry says {size} bytes, "
                            f"image {image_id} has {len(images[0][1])}")
        check_image(group_id, images[0][1], problems)

    return report(problems, f"in the icons of {exe}",
                  f"icons 256 and 257 of {exe} match, pixel for pixel")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
