"""The two pictures the tray icon shows, as the program's resources draw them,
and how to find one of them, pixel for pixel, in a screenshot of the tray."""

import importlib.util
import os

# The pictures as the build checks expect them in vorlent.exe: a dot is
# transparent, B blue, K black, R red; row 0 at the top.
_source = importlib.util.spec_from_file_location(
    "check_icons",
    os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "windows", "check_icons.py"))
_check_icons = importlib.util.module_from_spec(_source)
_source.loader.exec_module(_check_icons)
CONNECTED = _check_icons.EXPECTED[256]
DISCONNECTED = _check_icons.EXPECTED[257]

COLOURS = {"B": (0, 0, 255), "K": (0, 0, 0), "R": (255, 0, 0)}


def background(pixels):
    """The most common colour of a screenshot: the tray's own background."""
    counts = {}
    for row in pixels:
        for pixel in row:
            counts[pixel] = counts.get(pixel, 0) + 1
    return max(counts, key=counts.get)


def find_picture(pixels, picture, painted_only=False):
    """(x, y) where picture stands exactly in pixels, transparent pixels
    showing the background; None when it is nowhere. With painted_only the
    transparent pixels may show anything."""
    back = background(pixels)
    height, width = len(pixels), len(pixels[0])
    for top in range(height - 15):
        for left in range(width - 15):
            if all(pixels[top + r][left + c] == COLOURS.get(picture[r][c], back)
                   for r in range(16) for c in range(16)
                   if not (painted_only and picture[r][c] == ".")):
                return (left, top)
    return None


def foreign_pixels(pixels):
    """How many pixels differ from the background: 0 when the tray is empty."""
    back = background(pixels)
    return sum(1 for row in pixels for pixel in row if pixel != back)


def leftovers(pixels, spot, picture, previous):
    """Pixels besides the background and the picture standing at spot, as
    (those showing the previous picture at the same place, any others)."""
    back = background(pixels)
    left, top = spot
    of_previous = others = 0
    for y, row in enumerate(pixels):
        for x, pixel in enumerate(row):
            r, c = y - top, x - left
            inside = 0 <= r < 16 and 0 <= c < 16
            if pixel == back or (inside and picture[r][c] != "."):
                continue
            if inside and previous[r][c] != "." and pixel == COLOURS[previous[r][c]]:
                of_previous += 1
            else:
                others += 1
    return of_previous, others


def displaced_copy(pixels, spot, picture):
    """(dx, dy) when every pixel besides the background and the picture at
    spot shows the same picture standing at spot + (dx, dy), one or two
    pixels off; else None."""
    back = background(pixels)
    left, top = spot

    def opaque(r, c):
        return 0 <= r < 16 and 0 <= c < 16 and picture[r][c] != "."
    rest = [(y, x) for y, row in enumerate(pixels) for x, pixel in enumerate(row)
            if pixel != back and not opaque(y - top, x - left)]
    for dx in range(-2, 3):
        for dy in range(-2, 3):
            if rest and (dx, dy) != (0, 0) and all(
                    opaque(y - top - dy, x - left - dx) and
                    pixels[y][x] == COLOURS[picture[y - top - dy][x - left - dx]]
                    for y, x in rest):
                return (dx, dy)
    return None
