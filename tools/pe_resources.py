#!/usr/bin/env python3
# Reads a Windows executable's headers and resource tree straight from the file
# (PE/COFF layout), for the build checks; lists the resources when run.
"""usage: pe_resources.py FILE.exe"""

import struct
import sys

RT_ICON = 3
RT_GROUP_ICON = 14
RT_VERSION = 16
RT_MANIFEST = 24


class PeError(Exception):
    pass


class PeFile:
    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = f.read()
        d = self.data
        if d[:2] != b"MZ":
            raise PeError(f"{path}: no MZ header")
        (pe_offset,) = struct.unpack_from("<I", d, 0x3C)
        if d[pe_offset:pe_offset + 4] != b"PE\0\0":
            raise PeError(f"{path}: no PE signature at {pe_offset:#x}")
        coff = pe_offset + 4
        (self.machine, sections, _, self.symbol_table, self.symbol_count, optional_size,
         self.characteristics) = struct.unpack_from("<HHIIIHH", d, coff)
        optional = coff + 20
        (magic,) = struct.unpack_from("<H", d, optional)
        if magic == 0x20B:  # PE32+
            directories = optional + 112
            count_at = optional + 108
        elif magic == 0x10B:  # PE32
            directories = optional + 96
            count_at = optional + 92
        else:
            raise PeError(f"{path}: unknown optional header magic {magic:#x}")
        self.pe32plus = magic == 0x20B
        (self.subsystem, self.dll_characteristics) = struct.unpack_from("<HH", d, optional + 68)
        (directory_count,) = struct.unpack_from("<I", d, count_at)
        self.directories = [struct.unpack_from("<II", d, directories + 8 * i)
                            for i in range(directory_count)]
        self.sections = []
        table = optional + optional_size
        for i in range(sections):
            name, vsize, va, raw_size, raw_at = struct.unpack_from("<8sIIII", d, table + 40 * i)
            self.sections.append((name.rstrip(b"\0").decode("ascii", "replace"),
                                  va, max(vsize, raw_size), raw_at, raw_size))

    def offset(self, rva):
        for _, va, size, raw_at, raw_size in self.sections:
            if va <= rva < va + size:
                if rva - va >= raw_size:
                    raise PeError(f"RVA {rva:#x} lies in uninitialised data")
                return raw_at + rva - va
        raise PeError(f"RVA {rva:#x} is in no section")

    def resources(self):
        """Every resource as (type, name, language, bytes); ids are ints,
        names are strings."""
        if len(self.directories) <= 2 or self.directories[2][0] == 0:
            return []
        base = self.offset(self.directories[2][0])
        d = self.data

        def entries(at):
            named, ids = struct.unpack_from("<HH", d, base + at + 12)
            for i in range(named + ids):
                key, target = struct.unpack_from("<II", d, base + at + 16 + 8 * i)
                if key & 0x80000000:
                    (length,) = struct.unpack_from("<H", d, base + (key & 0x7FFFFFFF))
                    start = base + (key & 0x7FFFFFFF) + 2
                    key = d[start:start + 2 * length].decode("utf-16-le")
                yield key, target

        found = []
        for rtype, type_dir in entries(0):
            if not type_dir & 0x80000000:
                raise PeError(f"resource type {rtype} is not a directory")
            for name, name_dir in entries(type_dir & 0x7FFFFFFF):
                if not name_dir & 0x80000000:
                    raise PeError(f"resource {rtype}/{name} is not a directory")
                for lang, leaf in entries(name_dir & 0x7FFFFFFF):
                    if leaf & 0x80000000:
                        raise PeError(f"resource {rtype}/{name}/{lang} is a directory")
                    rva, size = struct.unpack_from("<II", d, base + leaf)
                    at = self.offset(rva)
                    found.append((rtype, name, lang, d[at:at + size]))
        return found


def version_tree(block):
    """Parses a VS_VERSIONINFO block into (key, value bytes, children)."""
    length, value_length, value_type = struct.unpack_from("<HHH", block, 0)
    at = 6
    end = at
    while block[end:end + 2] != b"\0\0":  # the key is NUL-terminated UTF-16
        end += 2
        if end >= len(block):
            raise PeError("version block key without terminator")
    key = block[at:end].decode("utf-16-le")
    at = (end + 2 + 3) & ~3
    value_size = value_length * 2 if value_type == 1 else value_length
    value = block[at:at + value_size]
    at = (at + value_size + 3) & ~3
    children = []
    while at < length:
        (child_length,) = struct.unpack_from("<H", block, at)
        if child_length == 0:
            break
        children.append(version_tree(block[at:at + child_length]))
        at = (at + child_length + 3) & ~3
    return key, value, children


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    for rtype, name, lang, data in PeFile(argv[1]).resources():
        print(f"type {rtype} name {name} language {lang}: {len(data)} bytes")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
