#!/usr/bin/env python3
# Configures and builds the package in a second, fresh build tree of the same
# sources (a different path, so that no path of the first one can hide in
# the result), checks that it built no other program, and compares
# vorlent.exe, the zip and its checksum file with those of the first tree,
# byte for byte.
"""usage: check_reproducible.py CMAKE SOURCE_DIR BUILD_DIR SECOND_DIR GENERATOR TOOLCHAIN
       BUILD_TYPE PACKAGE_NAME"""

import os
import shutil
import subprocess
import sys

from check_support import arguments, report


def run(command):
    done = subprocess.run(command, capture_output=True, text=True)
    if done.returncode != 0:
        print(done.stdout, done.stderr)
        print(f"{' '.join(command)} exited with {done.returncode}")
    return done.returncode == 0


def first_difference(a, b):
    for offset, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return offset
    return min(len(a), len(b))


def main(argv):
    (cmake, source, build, second, generator, toolchain, build_type,
     name) = arguments(argv, 8, __doc__)
    shutil.rmtree(second, ignore_errors=True)
    if not (run([cmake, "--build", build, "--target", "windows_package"]) and
            run([cmake, "-S", source, "-B", second, "-G", generator,
                 f"-DCMAKE_TOOLCHAIN_FILE={toolchain}", f"-DCMAKE_BUILD_TYPE={build_type}"]) and
            run([cmake, "--build", second, "--target", "windows_package"])):
        print("FAILED: could not build the package in both trees")
        return 1
    problems = []
    # Building the package builds only what goes into it. (CMakeFiles holds
    # the compiler tests of the configuration.)
    programs = sorted(os.path.relpath(os.path.join(folder, f), second)
                      for folder, _, files in os.walk(second) for f in files
                      if f.endswith(".exe") and "CMakeFiles" not in folder)
    if programs != ["vorlent.exe"]:
        problems.append(f"the windows_package target built {programs}, expected only vorlent.exe")
    for short in ("vorlent.exe", name + ".zip", name + ".zip.sha256"):
        with open(os.path.join(build, short), "rb") as f:
            first = f.read()
        with open(os.path.join(second, short), "rb") as f:
            again = f.read()
        if first != again:
            problems.append(f"{short}: {len(first)} and {len(again)} bytes, first difference "
                            f"at offset {first_difference(first, again):#x}")
        else:
            print(f"{short}: {len(first)} bytes, the same in both trees")
    if not problems:
        shutil.rmtree(second, ignore_errors=True)
    return report(problems, f"between {build} and {second}",
                  "a second, fresh build tree gives the same vorlent.exe and package")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
