#!/usr/bin/env python3
# Checks the protections vorlent.exe carries, from its PE header and its link
# map: the loader's (a random base, also above 4 GiB, with the relocations
# that make it possible; no code run from data; no Remote Desktop shims), the
# compiler's stack protector in the program's functions with the program's
# own guard (no libssp, which would import advapi32), and its size.
"""usage: check_hardening.py OBJDUMP vorlent.exe vorlent.map"""

import re
import subprocess
import sys

from check_support import arguments, pe_resources, report

FLAGS = {
    0x0020: "HIGH_ENTROPY_VA",
    0x0040: "DYNAMIC_BASE",
    0x0100: "NX_COMPAT",
    0x8000: "TERMINAL_SERVER_AWARE",
}
BASE_RELOCATIONS = 5
MAX_SIZE = 40 * 1024  # room for a fix or two beside the rules and the chain of 1.3.0


def main(argv):
    objdump, exe, link_map = arguments(argv, 3, __doc__)
    tools = __file__.rsplit("/", 3)[0] + "/tools"
    pe = pe_resources(tools).PeFile(exe)
    problems = []
    flags = pe.dll_characteristics
    print(f"DllCharacteristics {flags:#06x}: "
          + " ".join(name for bit, name in FLAGS.items() if flags & bit))
    for bit, name in FLAGS.items():
        if not flags & bit:
            problems.append(f"{name} ({bit:#06x}) is not set in DllCharacteristics {flags:#06x}")
    relocations = pe.directories[BASE_RELOCATIONS] if len(pe.directories) > 5 else (0, 0)
    if relocations[1] == 0:
        problems.append("no base relocations: the loader cannot move it, DYNAMIC_BASE or not")

    size = len(pe.data)
    print(f"size {size} bytes (at most {MAX_SIZE})")
    if size > MAX_SIZE:
        problems.append(f"{size} bytes, more than {MAX_SIZE}")

    with open(link_map) as f:
        text = f.read()
    if "libssp" in text:
        problems.append("libssp was linked in (its guard needs advapi32)")
    where = re.search(r"^\s+0x0*([0-9a-f]+)\s+__stack_chk_fail$", text, re.MULTILINE)
    if not where:
        problems.append("the map defines no __stack_chk_fail: nothing is protected")
    else:
        code = subprocess.run([objdump, "-d", exe], check=True, capture_output=True,
                              text=True).stdout
        calls = len(re.findall(r"\bcall\s+(0x)?0*" + where.group(1) + r"\b", code))
        print(f"{calls} checks of a protected frame call __stack_chk_fail")
        if calls == 0:
            problems.append("no function calls __stack_chk_fail: -fstack-protector-strong "
                            "protected nothing")

    return report(problems, f"with the protections of {exe}",
                  f"{exe}: ASLR (high entropy), DEP, TS-aware, stack protector, {size} bytes")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
