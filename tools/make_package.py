#!/usr/bin/env python3
# Makes the zip that Windows users download, byte for byte the same from every
# build of the same sources: vorlent.exe, README.txt, CHANGES.txt and
# LICENSE.txt (the texts with CR LF, as Notepad expects) in one folder, in a
# fixed order, each with the same time and attributes; and beside it
# NAME.zip.sha256 as sha256sum writes it.
"""usage: make_package.py OUTPUT_DIR NAME EXE README CHANGES LICENSE"""

import hashlib
import os
import sys
import time
import zipfile


def source_time():
    """The time the files carry: SOURCE_DATE_EPOCH when set, else 1980-01-01,
    the earliest a zip can hold (a time from the clock or the files would
    differ between builds)."""
    stamp = os.environ.get("SOURCE_DATE_EPOCH", "")
    seconds = int(stamp) if stamp.isdigit() else 0
    return max(time.gmtime(seconds)[:6], (1980, 1, 1, 0, 0, 0))


def crlf(path):
    with open(path, "rb") as f:
        text = f.read()
    return text.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")


def main(argv):
    if len(argv) != 7:
        print(__doc__, file=sys.stderr)
        return 2
    out, name, exe, readme, changes, licence = argv[1:]
    with open(exe, "rb") as f:
        members = [("vorlent.exe", f.read(), 0o755)]
    members += [(short, crlf(path), 0o644)
                for short, path in (("README.txt", readme), ("CHANGES.txt", changes),
                                    ("LICENSE.txt", licence))]
    stamp = source_time()

    archive = os.path.join(out, name + ".zip")
    os.makedirs(out, exist_ok=True)
    with zipfile.ZipFile(archive + ".part", "w") as z:
        for short, data, mode in members:
            info = zipfile.ZipInfo(f"{name}/{short}", date_time=stamp)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 3  # Unix, so that the mode below is read
            info.external_attr = (0o100000 | mode) << 16
            z.writestr(info, data, compresslevel=9)
    os.replace(archive + ".part", archive)
    with open(archive, "rb") as f:
        digest = hashlib.sha256(f.read()).hexdigest()
    with open(archive + ".sha256", "w", newline="\n") as f:
        f.write(f"{digest}  {name}.zip\n")
    print(f"{archive}: {', '.join(m[0] for m in members)}; sha256 {digest}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
