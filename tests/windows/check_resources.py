#!/usr/bin/env python3
# Checks the rest of vorlent.exe's resources: every resource in English (US),
# the version information against the project version, and the manifest
# (common controls 6, the user's rights, the Windows versions, DPI awareness).
"""usage: check_resources.py PE_RESOURCES_DIR vorlent.exe VERSION"""

import struct
import sys
import xml.etree.ElementTree as ET

from check_support import arguments, pe_resources, report

ENGLISH_US = 1033
ASM_V1 = "{urn:schemas-microsoft-com:asm.v1}"
ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"
COMPAT = "{urn:schemas-microsoft-com:compatibility.v1}"
SETTINGS_2005 = "{http://schemas.microsoft.com/SMI/2005/WindowsSettings}"
SETTINGS_2016 = "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}"
COMMON_CONTROLS_6 = {
    "type": "win32", "name": "Microsoft.Windows.Common-Controls", "version": "6.0.0.0",
    "processorArchitecture": "*", "publicKeyToken": "6595b64144ccf1df", "language": "*",
}
SUPPORTED_OS = {
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}": "Windows 7",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}": "Windows 8",
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}": "Windows 8.1",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}": "Windows 10 and 11",
}


def check_version(pe, block, version, problems):
    key, fixed, children = pe.version_tree(block)
    if key != "VS_VERSION_INFO" or len(fixed) != 52:
        problems.append(f"version: root {key!r} with {len(fixed)} fixed bytes")
        return
    signature, _, ms, ls, product_ms, product_ls = struct.unpack_from("<IIIIII", fixed, 0)
    numbers = (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
    wanted = tuple(int(part) for part in version.split(".")) + (0,)
    if signature != 0xFEEF04BD:
        problems.append(f"version: fixed info signature {signature:#x}")
    if numbers != wanted or (product_ms, product_ls) != (ms, ls):
        problems.append(f"version: file {numbers}, product "
                        f"{(product_ms >> 16, product_ms & 0xFFFF, product_ls >> 16, product_ls & 0xFFFF)}"
                        f", expected {wanted}")
    strings = {}
    for child_key, _, tables in children:
        if child_key == "StringFileInfo":
            for table_key, _, entries in tables:
                if table_key.upper() != "040904B0":
                    problems.append(f"version: string table {table_key}, expected 040904B0")
                for name, value, _ in entries:
                    strings[name] = value.decode("utf-16-le").rstrip("\0")
    wanted_strings = {
        "ProductName": "vorlent",
        "FileVersion": version,
        "ProductVersion": version,
        "OriginalFilename": "vorlent.exe",
    }
    for name, value in wanted_strings.items():
        if strings.get(name) != value:
            problems.append(f"version: {name} is {strings.get(name)!r}, expected {value!r}")
    for name in ("FileDescription", "LegalCopyright"):
        if not strings.get(name):
            problems.append(f"version: {name} is missing")
    if "MIT" not in strings.get("LegalCopyright", ""):
        problems.append(f"version: LegalCopyright {strings.get('LegalCopyright')!r} names no MIT")


def check_manifest(text, problems):
    try:
        root = ET.fromstring(text)
    except ET.ParseError as error:
        problems.append(f"manifest: not well-formed XML: {error}")
        return
    if root.tag != ASM_V1 + "assembly" or root.get("manifestVersion") != "1.0":
        problems.append(f"manifest: root {root.tag} version {root.get('manifestVersion')}")
    dependencies = [dict(e.attrib) for e in root.findall(
        f"{ASM_V1}dependency/{ASM_V1}dependentAssembly/{ASM_V1}assemblyIdentity")]
    if dependencies != [COMMON_CONTROLS_6]:
        problems.append(f"manifest: dependent assemblies {dependencies}, expected only "
                        f"{COMMON_CONTROLS_6}")
    levels = [e.get("level") for e in root.iter(ASM_V3 + "requestedExecutionLevel")]
    if levels != ["asInvoker"]:
        problems.append(f"manifest: execution levels {levels}, expected ['asInvoker']")
    systems = {e.get("Id") for e in root.iter(COMPAT + "supportedOS")}
    for guid, name in SUPPORTED_OS.items():
        if guid not in systems:
            problems.append(f"manifest: {name} ({guid}) is not declared supported")
    aware = [e.text for e in root.iter(SETTINGS_2005 + "dpiAware")]
    awareness = [e.text for e in root.iter(SETTINGS_2016 + "dpiAwareness")]
    if aware != ["true/pm"]:
        problems.append(f"manifest: dpiAware {aware}, expected ['true/pm']")
    if len(awareness) != 1 or [s.strip() for s in awareness[0].split(",")] != [
            "PerMonitorV2", "PerMonitor"]:
        problems.append(f"manifest: dpiAwareness {awareness}, expected PerMonitorV2, PerMonitor")


def main(argv):
    tools, exe, version = arguments(argv, 3, __doc__)
    pe = pe_resources(tools)
    problems = []
    resources = pe.PeFile(exe).resources()
    for rtype, name, lang, _ in resources:
        if lang != ENGLISH_US:
            problems.append(f"resource type {rtype} name {name}: language {lang}, "
                            f"expected {ENGLISH_US}")
    kinds = {}
    for rtype, name, _, data in resources:
        kinds.setdefault(rtype, []).append((name, data))
    versions = kinds.get(pe.RT_VERSION, [])
    if [name for name, _ in versions] != [1]:
        problems.append(f"version resources {[n for n, _ in versions]}, expected [1]")
    else:
        check_version(pe, versions[0][1], version, problems)
    manifests = kinds.get(pe.RT_MANIFEST, [])
    if [name for name, _ in manifests] != [1]:
        problems.append(f"manifests {[n for n, _ in manifests]}, expected [1]")
    else:
        check_manifest(manifests[0][1], problems)

    return report(problems, f"in the resources of {exe}",
                  f"version {version}, manifest and languages of {exe} are as intended")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
