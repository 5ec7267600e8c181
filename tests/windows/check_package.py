#!/usr/bin/env python3
# Runs CPack on the build tree and checks the zip that Windows users get: its
# name, and that it holds exactly vorlent.exe, README.md and LICENSE as built.
"""usage: check_package.py CPACK BUILD_DIR OUTPUT_DIR PACKAGE_NAME EXE README LICENSE"""

import os
import shutil
import subprocess
import sys
import zipfile


def main(argv):
    if len(argv) != 8:
        print(__doc__, file=sys.stderr)
        return 2
    cpack, build, out, name, exe, readme, licence = argv[1:]
    originals = {"vorlent.exe": exe, "README.md": readme, "LICENSE": licence}
    shutil.rmtree(out, ignore_errors=True)
    run = subprocess.run([cpack, "-G", "ZIP", "--config", os.path.join(build, "CPackConfig.cmake"),
                          "-B", out], capture_output=True, text=True)
    if run.returncode != 0:
        print(run.stdout, run.stderr)
        print(f"FAILED: cpack exited with {run.returncode}")
        return 1
    archive = os.path.join(out, name + ".zip")
    if not os.path.isfile(archive):
        print(f"FAILED: no {archive}; {out} holds {sorted(os.listdir(out))}")
        return 1
    problems = []
    with zipfile.ZipFile(archive) as z:
        names = sorted(i.filename for i in z.infolist() if not i.is_dir())
        wanted = sorted(f"{name}/{short}" for short in originals)
        if names != wanted:
            problems.append(f"{archive} holds {names}, expected {wanted}")
        for short, original in originals.items():
            full = f"{name}/{short}"
            if full not in names:
                continue
            with open(original, "rb") as f:
                if z.read(full) != f.read():
                    problems.append(f"{full} differs from {original}")
    for problem in problems:
        print(problem)
    if problems:
        print(f"FAILED: {len(problems)} problems with the package")
        return 1
    print(f"{archive}: {names}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
