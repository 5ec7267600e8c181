"""Clipboard texts for the e2e tests: broken URLs with the repair vorlent must
make, and texts it must leave alone."""

CR, LF, TAB, BSL, NBSP, NEL = "\r", "\n", "\t", "\\", "\u00a0", "\u0085"

# (what a program places, what vorlent must leave on the clipboard)
REPAIRED = [
    ("  http://x/y", "http://x/y"),
    (CR + LF + TAB + "http://x/y", "http://x/y"),
    ("http://x/" + CR + LF + "y", "http://x/y"),
    ("http://x/" + LF + "y", "http://x/y"),
    ("http://x/" + CR + "y", "http://x/y"),
    ("http://x" + CR + LF + "/y" + CR + LF + CR + LF + "z", "http://x/yz"),
    ("http://x/y" + CR + LF, "http://x/y"),
    ("http://x/" + BSL + CR + LF + "y", "http://x/y"),
    ("http://x/" + BSL + BSL + CR + LF + "y", "http://x/y"),
    ("http://x/" + BSL + CR + BSL + LF + "y", "http://x/y"),
    (" http://x/y" + BSL, "http://x/y"),
    ("http://x/" + CR + LF + "y" + BSL + BSL, "http://x/y"),
    ("http://x/y" + BSL + " z", "http://x/y"),
    ("http://x/y z", "http://x/y"),
    ("http://x/y" + TAB + "z", "http://x/y"),
    ("http://x/y" + NBSP + "z", "http://x/y"),
    ("http://x/y\u000bz", "http://x/y"),
    ("http://x/y\u000cz", "http://x/y"),
    ("http://x/y ", "http://x/y"),
    ("http://x/y\u3000z", "http://x/y"),
    ("ttp://x/y", "http://x/y"),
    ("ttps://x/y", "https://x/y"),
    ("ttp://", "http://"),
    (" ttp://x/y", "http://x/y"),
    ("ttp://x/" + CR + LF + "y", "http://x/y"),
    ("h" + CR + LF + "ttp://x/y", "http://x/y"),
    ("htt" + CR + LF + "ps://x/y", "https://x/y"),
    ("http:/" + CR + LF + "/x/y", "http://x/y"),
    ("t" + CR + LF + "tp://x/y", "http://x/y"),
    ((CR + LF).join("http://") + "x", "http://x"),
    ("http:" + BSL + CR + LF + "//x/y", "http://x/y"),
    (BSL + CR + LF + "http://x/y", "http://x/y"),
    ("http://x/" + CR + LF + "y\u0000z", "http://x/y"),
    # What a mail program makes of a long link, and one with a query.
    ("https://example.com/a/very/long/path/that/was/" + CR + LF +
     "wrapped/at/seventy-six/columns/index.html?q=1&r=2",
     "https://example.com/a/very/long/path/that/was/wrapped/at/seventy-six/columns/"
     "index.html?q=1&r=2"),
    ("http://example.com/\u00e4\u4e2d" + CR + LF + "\ud83d\ude00", "http://example.com/\u00e4\u4e2d\ud83d\ude00"),
    # A link wrapped inside an indented block (a quoted mail, a man page):
    # every line's indentation goes with its line break.
    ("    https://example.com/a/very/long/path/that/was/" + CR + LF +
     "    wrapped/inside/an/indented/block.html" + CR + LF,
     "https://example.com/a/very/long/path/that/was/wrapped/inside/an/indented/block.html"),
    (TAB + "http://x/ab" + LF + TAB + "cd" + LF + TAB + "ef", "http://x/abcdef"),
]

# Texts that vorlent must leave exactly as placed.
UNTOUCHED = [
    "http://x/y",
    "https://x/y",
    "http://",
    "http://x/" + BSL + "y",
    "http://x/y" + BSL,
    "http://x/y" + NEL + "z",
    "http:" + BSL + "//x/y",
    "http: //x/y",
    "h ttp://x/y",
    "HTTP://x/y",
    "Http://x/y",
    "ftp://x/y",
    "tp://x/y",
    "see http://x/y",
    "http:/",
    "ttp:",
    "",
    " " + CR + LF + TAB,
    "hello world" + CR + LF + "second line",
    "https://example.com/clean/path?q=a%20b#frag",
    # Several URLs: a list, a spreadsheet column and a row, a passage.
    "https://a.example/x" + CR + LF + "https://b.example/y" + CR + LF + "https://c.example/z",
    "http://a.example/x" + CR + LF + "http://b.example/y" + CR + LF + "http://c.example/z" + CR + LF,
    "http://a.example/x" + TAB + "http://b.example/y" + TAB + "http://c.example/z" + CR + LF,
    "http://a.example/x see also http://b.example/y",
    # A line that goes on after other indentation: a new line of prose, or not.
    "http://x/ab" + CR + LF + "  cd",
]
