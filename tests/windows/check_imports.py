#!/usr/bin/env python3
# Checks how vorlent.exe was linked, as objdump reports it: system DLLs only
# (the compiler's runtime is linked in), the GUI subsystem, no symbols left.
"""usage: check_imports.py OBJDUMP vorlent.exe"""

import re
import subprocess
import sys

ALLOWED = {"kernel32.dll", "user32.dll", "shell32.dll", "gdi32.dll", "msvcrt.dll"}
WINDOWS_GUI = 2


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    objdump, exe = argv[1], argv[2]
    headers = subprocess.run([objdump, "-p", exe], check=True, capture_output=True,
                             text=True).stdout
    sections = subprocess.run([objdump, "-h", exe], check=True, capture_output=True,
                              text=True).stdout
    problems = []
    dlls = re.findall(r"^\s*DLL Name:\s*(\S+)", headers, re.MULTILINE)
    print("imports:", " ".join(dlls))
    if not dlls:
        problems.append("objdump lists no imported DLL at all")
    for dll in dlls:
        if dll.lower() not in ALLOWED:
            problems.append(f"imports {dll}, which is not one of {sorted(ALLOWED)}")
    subsystem = re.search(r"^Subsystem\s+([0-9a-fA-F]+)\s*(.*)$", headers, re.MULTILINE)
    if not subsystem or int(subsystem.group(1), 16) != WINDOWS_GUI:
        problems.append(f"subsystem {subsystem.group(0) if subsystem else 'missing'}, "
                        f"expected {WINDOWS_GUI} (Windows GUI)")
    else:
        print("subsystem:", subsystem.group(1), subsystem.group(2))
    debug = re.findall(r"^\s*\d+\s+(\.debug\S*)", sections, re.MULTILINE)
    if debug:
        problems.append(f"not stripped: debug sections {debug}")
    # PE signature, then the COFF header whose NumberOfSymbols sits at offset 12.
    with open(exe, "rb") as f:
        data = f.read()
    pe_offset = int.from_bytes(data[0x3C:0x40], "little")
    symbol_count = int.from_bytes(data[pe_offset + 16:pe_offset + 20], "little")
    if symbol_count:
        problems.append(f"not stripped: the COFF header counts {symbol_count} symbols")

    for problem in problems:
        print(problem)
    if problems:
        print(f"FAILED: {len(problems)} problems with how {exe} was linked")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
