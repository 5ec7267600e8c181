#!/usr/bin/env python3
# Checks how vorlent.exe was linked, as objdump reports it: system DLLs only
# (the compiler's runtime is linked in; no registry or network DLL), no
# function that opens, writes or deletes a file, the GUI subsystem, no
# symbols left.
"""usage: check_imports.py OBJDUMP vorlent.exe"""

import re
import subprocess
import sys

from check_support import arguments, report

ALLOWED = {"kernel32.dll", "user32.dll", "shell32.dll", "gdi32.dll", "msvcrt.dll"}
# Functions with which a program would reach files, folders or the registry
# (which newer kernel32 versions also export). The network lives in DLLs
# that ALLOWED leaves out.
FILE_FUNCTIONS = re.compile(
    r"(Create|Open|Write|Copy|Move|Delete|Replace)File|CreateDirectory|RemoveDirectory"
    r"|^_?w?(fopen|freopen|open|creat|mkdir|unlink|remove|rename)$|^SH.*(Folder|Path)|^Reg[A-Z]")
WINDOWS_GUI = 2


def main(argv):
    objdump, exe = arguments(argv, 2, __doc__)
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
    functions = re.findall(r"^\s*[0-9a-f]+\s+\d+\s+(\S+)\s*$", headers, re.MULTILINE)
    print(f"{len(functions)} imported functions")
    if not functions:
        problems.append("objdump lists no imported function at all")
    for function in functions:
        if FILE_FUNCTIONS.search(function):
            problems.append(f"imports {function}, with which it could reach files or the registry")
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

    return report(problems, f"with how {exe} was linked",
                  f"{exe}: system DLLs only, GUI subsystem, stripped")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
