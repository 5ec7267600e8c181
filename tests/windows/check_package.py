#!/usr/bin/env python3
# Builds the windows_package target and checks what Windows users get: the zip holds
# exactly vorlent.exe as built, README.txt, CHANGES.txt and LICENSE.txt as plain text with
# CR LF line ends, all with one fixed time; `sha256sum -c` accepts the
# checksum file beside it.
"""usage: check_package.py CMAKE BUILD_DIR PACKAGE_NAME EXE README_TXT CHANGES LICENSE"""

import os
import subprocess
import sys
import zipfile

from check_support import arguments, report


def check_text(short, data, original, problems):
    """Plain printable ASCII, every line ended by CR LF, else the original's text."""
    lines = data.split(b"\r\n")
    if lines[-1] != b"":
        problems.append(f"{short} does not end with CR LF")
    for number, line in enumerate(lines, 1):
        if b"\n" in line or b"\r" in line:
            problems.append(f"{short} line {number}: a line end that is not CR LF")
            break
        if any(byte < 0x20 or byte > 0x7E for byte in line):
            problems.append(f"{short} line {number}: not plain printable ASCII: {line!r}")
            break
    with open(original, "rb") as f:
        if data.replace(b"\r\n", b"\n") != f.read():
            problems.append(f"{short} says something else than {original}")


def main(argv):
    cmake, build, name, exe, readme, changes, licence = arguments(argv, 7, __doc__)
    run = subprocess.run([cmake, "--build", build, "--target", "windows_package"],
                         capture_output=True, text=True)
    if run.returncode != 0:
        print(run.stdout, run.stderr)
        print(f"FAILED: building the package exited with {run.returncode}")
        return 1
    archive = os.path.join(build, name + ".zip")
    problems = []
    with zipfile.ZipFile(archive) as z:
        entries = z.infolist()
        names = [i.filename for i in entries]
        wanted = [f"{name}/{short}" for short in (
            "vorlent.exe", "README.txt", "CHANGES.txt", "LICENSE.txt")]
        if names != wanted:
            problems.append(f"{archive} holds {names}, expected {wanted}")
        times = {i.date_time for i in entries}
        if len(times) != 1:
            problems.append(f"the files carry the times {sorted(times)}, expected one")
        if f"{name}/vorlent.exe" in names:
            with open(exe, "rb") as f:
                if z.read(f"{name}/vorlent.exe") != f.read():
                    problems.append(f"vorlent.exe in the zip differs from {exe}")
        for short, original in (("README.txt", readme), ("CHANGES.txt", changes),
                                ("LICENSE.txt", licence)):
            if f"{name}/{short}" in names:
                check_text(short, z.read(f"{name}/{short}"), original, problems)
    check = subprocess.run(["sha256sum", "-c", name + ".zip.sha256"], cwd=build,
                           capture_output=True, text=True)
    print(check.stdout.strip())
    if check.returncode != 0 or check.stdout.strip() != f"{name}.zip: OK":
        problems.append(f"sha256sum -c {name}.zip.sha256: exit {check.returncode}, "
                        f"{check.stdout.strip()} {check.stderr.strip()}")
    return report(problems, "with the package", f"{archive}: {names}")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
