#!/usr/bin/env python3
"""Lists a zip archive as skedmill-xmltv's end-to-end tests judge it, one line
per entry: the name (decoded as CP866 unless the UTF-8 flag is set), the flag
(utf-8 or cp866), the entry's date and time, its compression, its bytes in hex.
Python's zipfile decodes an unflagged name as CP437; its bytes are taken back
through CP437 and read as CP866. Fails (exit 1) when testzip finds a bad CRC."""
import sys
import zipfile

with zipfile.ZipFile(sys.argv[1]) as archive:
    bad = archive.testzip()
    if bad is not None:
        print("bad entry", bad)
        sys.exit(1)
    for info in archive.infolist():
        utf8 = bool(info.flag_bits & 0x800)
        name = info.filename if utf8 else info.filename.encode("cp437").decode("cp866")
        method = {zipfile.ZIP_DEFLATED: "deflated", zipfile.ZIP_STORED: "stored"}.get(info.compress_type, "other")
        stamp = "%04d-%02d-%02d %02d:%02d:%02d" % info.date_time
        print(name, "utf-8" if utf8 else "cp866", stamp, method, archive.read(info).hex(), sep="\t")
