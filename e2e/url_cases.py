"""Clipboard texts for the e2e tests, from the repair cases that the text
tests and the fuzz seeds share: broken URLs with the repair vorlent must
make, and texts it must leave alone."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "text"))
import repair_cases  # noqa: E402

SP7 = " ".join(["SP"] * 7)
# Texts as the programs that wrap URLs make them, each a row of the case
# file: a run under Wine that lacks one has not shown that shape repaired
# (or left alone) through the Win32 clipboard.
SHAPES = {
    "man page, whole lines": SP7 + " https://docs.example.com/build/reference/build-con U+2010 LF "
                             + SP7 + " fig-file-schema",
    "man page, from the URL on": "https://x.example/build U+2010 LF " + SP7 + " con U+2010 LF "
                                 + SP7 + " fig",
    "mail, <URL> across lines": "<https://lists.example.org/archives/2026-December/ CR LF "
                                "000042.html>, SP he SP wrote",
    "quote, from the marks": "> SP https://lists.example.org/pkg/-/merge_requests/ CR LF > SP 95",
    "quote, from the URL on": "https://lists.example.org/pkg/-/merge_requests/ CR LF > SP 95",
    "quote whose marks differ": "> SP https://lists.example.org/a/ CR LF >> SP b",
    "PDF, letter-spaced": "https SP : SP / SP / SP tc39 SP . SP es SP / SP ecma262 SP / LF #sec SP"
                          " - SP moduledeclarationlinking",
    "JSON string across lines": "\"https:\\/\\/www.example.com\\/down CR LF"
                                " loads\\/index.html\"",
    "JSON, escaped on one line": "https:\\/\\/www.example.com\\/downloads\\/index.html",
    "chat, behind the bar": "http://www.example.org CR LF " + " ".join(["SP"] * 14)
                            + " U+007C SP /index.php/Page",
}

CASES = repair_cases.cases()
_NAMES = {repair_cases.text(notation): name for name, notation in SHAPES.items()}
_missing = set(_NAMES) - {case.given for case in CASES}
if _missing:
    raise ValueError("the case file lacks the shapes: %s"
                     % ", ".join(sorted(_NAMES[text] for text in _missing)))


def _where(case):
    name = _NAMES.get(case.given)
    return "%s (%s)" % (case.where, name) if name else case.where


# (where in the case file, what a program places, what vorlent must leave on the clipboard)
REPAIRED = [(_where(case), case.given, case.repaired) for case in CASES
            if case.repaired is not None]
# (where in the case file, a text that vorlent must leave exactly as placed)
UNTOUCHED = [(_where(case), case.given) for case in CASES if case.repaired is None]
