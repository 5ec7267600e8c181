#!/usr/bin/env python3
"""Runs one e2e test of vorlent.exe on a Wine desktop of desktop.py's pool
that no other test holds, making it first when there is none free:

    run_test.py --pool DIR --artifacts DIR --vorlent EXE --driver EXE NAME

Every process the test starts is ended afterwards (wineserver -k for the
Wine ones). Exit code 0 when every check held."""
import argparse
import os
import sys
import time
import traceback

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import bad_content_tests  # noqa: E402
import chain_tests  # noqa: E402
import clipboard_tests  # noqa: E402
import fight_tests  # noqa: E402
import neighbour_tests  # noqa: E402
import session_tests  # noqa: E402
import shell_tests  # noqa: E402
import soak_tests  # noqa: E402
import desktop as desktops  # noqa: E402
from e2e_support import Failed, Test  # noqa: E402

TESTS = dict(shell_tests.TESTS, **clipboard_tests.TESTS, **bad_content_tests.TESTS,
             **soak_tests.TESTS, **neighbour_tests.TESTS, **session_tests.TESTS,
             **chain_tests.TESTS)
TESTS.update(fight_tests.TESTS)


def main():
    parser = argparse.ArgumentParser()
    for option in ("--pool", "--artifacts", "--vorlent", "--driver"):
        parser.add_argument(option, required=True)
    parser.add_argument("name", choices=sorted(TESTS))
    args = parser.parse_args()

    artifacts = os.path.join(args.artifacts, args.name)
    os.makedirs(artifacts, exist_ok=True)
    log_file = open(os.path.join(artifacts, "log.txt"), "w", buffering=1)
    started = time.time()

    def log(line):
        line = "[%6.2f] %s" % (time.time() - started, line)
        print(line, flush=True)
        log_file.write(line + "\n")

    desktop, _held = desktops.take(args.pool)  # held until this process ends
    log("desktop %s, display %s" % (desktop.state_dir, desktop.display))
    desktop.end_wine()  # nothing left over from a test before
    test = Test(args.name, desktop, args.vorlent, args.driver, artifacts, log)
    try:
        TESTS[args.name](test)
    except Failed:
        pass
    except Exception:  # a broken step is a failure of the test, reported in full
        test.failures.append(traceback.format_exc())
        log(traceback.format_exc())
    finally:
        test.finish()
    log("%s: %s, %d failed check(s), artifacts in %s"
        % (args.name, "FAILED" if test.failures else "passed", len(test.failures), artifacts))
    for failure in test.failures:
        log("  failed: " + failure.strip().splitlines()[-1][:300])
    return 1 if test.failures else 0


if __name__ == "__main__":
    sys.exit(main())
