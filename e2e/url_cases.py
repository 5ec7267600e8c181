"""Clipboard texts for the e2e tests, from the repair cases that the text
tests and the fuzz seeds share: broken URLs with the repair vorlent must
make, and texts it must leave alone."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "text"))
import repair_cases  # noqa: E402

CASES = repair_cases.cases()
# (where in the case file, what a program places, what vorlent must leave on the clipboard)
REPAIRED = [(case.where, case.given, case.repaired) for case in CASES if case.repaired is not None]
# (where in the case file, a text that vorlent must leave exactly as placed)
UNTOUCHED = [(case.where, case.given) for case in CASES if case.repaired is None]
