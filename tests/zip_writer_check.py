#!/usr/bin/env python3
"""The zip writer's archives judged by readers nobody here wrote.

    zip_writer_check.py TOOL UNZIP

TOOL is skedmill_zip_writer_tool (tests/zip_writer_tool.cpp); UNZIP is
Info-ZIP's unzip: `unzip -Z -v` is zipinfo's verbose listing, `unzip -t`
inflates every entry and checks its CRC. Python's zipfile reads the names
(CP866 when bit 11 is clear, UTF-8 when it is set), the times and the data,
and compares each local header's name with the central directory's.
Prints what failed and exits 1, or exits 0.
"""
import os
import random
import re
import subprocess
import sys
import tempfile
import zipfile

TOOL, UNZIP = sys.argv[1:3]
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def write_archive(directory, name, time, entries):
    """Runs the tool on `entries` (name bytes, UTF-8 flag, data) and returns the archive's path."""
    arguments = [TOOL, os.path.join(directory, name), time]
    for number, (entry_name, utf8, data) in enumerate(entries):
        data_path = os.path.join(directory, "%s.%d" % (name, number))
        with open(data_path, "wb") as f:
            f.write(data)
        arguments += [entry_name, "1" if utf8 else "0", data_path]
    subprocess.run(arguments, check=True)
    return arguments[1]


def zipinfo_blocks(path):
    """zipinfo's verbose listing: the text before the first entry, then one text per entry."""
    listing = subprocess.run([UNZIP, "-Z", "-v", path], stdout=subprocess.PIPE, env={"LC_ALL": "C"})
    return listing.returncode, re.split(rb"\nCentral directory entry #\d+:\n", listing.stdout)


CP866_NAME = "Первый канал"
UTF8_NAME = "Россия 1"
rng = random.Random(2026)
ENTRIES = [
    (CP866_NAME.encode("cp866") + b".ndx", False, b"\x02\x00" + rng.randbytes(24)),
    (CP866_NAME.encode("cp866") + b".pdt", False, b"JTV 3.x TV Program Data\n\n\n\x04\x00News"),
    (UTF8_NAME.encode("utf-8") + b".ndx", True, rng.randbytes(12 * 300 + 2)),
    (UTF8_NAME.encode("utf-8") + b".pdt", True, b"JTV 3.x TV Program Data\n\n\n" + "Новости".encode("cp1251") * 500),
    ("ран".encode("cp866") + b".ndx", False, b"\x00\x00"),  # CP866 bytes that are also well-formed UTF-8
    (b"tv.ndx", False, b""),
    (b"large.pdt", False, rng.randbytes(1 << 20)),
]

with tempfile.TemporaryDirectory() as directory:
    path = write_archive(directory, "guides.zip", "20261212210209", ENTRIES)
    again = write_archive(directory, "again.zip", "20261212210209", ENTRIES)
    with open(path, "rb") as f, open(again, "rb") as g:
        check(f.read() == g.read(), "two runs on the same entries gave different bytes")

    with zipfile.ZipFile(path) as archive:
        infos = archive.infolist()
        check(len(infos) == len(ENTRIES), "zipfile: %d entries" % len(infos))
        for info, (name, utf8, data) in zip(infos, ENTRIES):
            if utf8:
                check(info.flag_bits & 0x800 and info.filename.encode("utf-8") == name, "zipfile: UTF-8 name %r" % name)
            else:
                # zipfile decodes an unflagged name as CP437; its bytes are CP866.
                check(not info.flag_bits & 0x800 and info.orig_filename.encode("cp437") == name,
                      "zipfile: CP866 name %r" % name)
            check(info.flag_bits & ~0x800 == 0, "zipfile: flags %#x of %r" % (info.flag_bits, name))
            check(info.compress_type == zipfile.ZIP_DEFLATED, "zipfile: method of %r" % name)
            check(info.date_time == (2026, 12, 12, 21, 2, 8), "zipfile: time %r of %r" % (info.date_time, name))
            check(info.extra == b"" and info.comment == b"", "zipfile: extra field or comment in %r" % name)
            check(info.create_system == 0 and info.external_attr == 0, "zipfile: attributes of %r" % name)
            check(archive.read(info) == data, "zipfile: data of %r" % name)  # also matches the local header's name
        check(archive.testzip() is None, "zipfile: a bad CRC")
        check([info.orig_filename.encode("cp437").decode("cp866") for info in infos[:2]] ==
              [CP866_NAME + ".ndx", CP866_NAME + ".pdt"], "zipfile: the CP866 names do not read as Cyrillic")

    status, blocks = zipinfo_blocks(path)
    check(status == 0, "zipinfo: exit status %d" % status)
    check(b"central directory contains %d entries" % len(ENTRIES) in blocks[0], "zipinfo: entry count")
    check(len(blocks) == len(ENTRIES) + 1, "zipinfo: %d entry blocks" % (len(blocks) - 1))
    for block, (name, utf8, data) in zip(blocks[1:], ENTRIES):
        for line in [rb"minimum software version required to extract:\s+2\.0\n",
                     rb"compression method:\s+deflated\n",
                     rb"extended local header:\s+no\n",  # no data descriptor
                     rb"file last modified on \(DOS date/time\):\s+2026 Dec 12 21:02:08\n",
                     rb"uncompressed size:\s+%d bytes\n" % len(data),
                     rb"length of filename:\s+%d characters\n" % len(name),
                     rb"length of extra field:\s+0 bytes\n",
                     rb"length of file comment:\s+0 characters\n"]:
            check(re.search(line, block), "zipinfo: no %r for %r" % (line, name))
    test = subprocess.run([UNZIP, "-t", "-q", path], stdout=subprocess.PIPE)
    check(test.returncode == 0 and b"No errors detected" in test.stdout, "unzip -t: %r" % test.stdout)

    # The years a DOS date cannot hold become its first or last time.
    for time, stored in [("19791231235959", (1980, 1, 1, 0, 0, 0)), ("21080101000000", (2107, 12, 31, 23, 59, 58))]:
        edge = write_archive(directory, "edge.zip", time, [(b"a.ndx", False, b"a")])
        with zipfile.ZipFile(edge) as archive:
            check(archive.infolist()[0].date_time == stored, "zipfile: %s stored as %r" % (time, archive.infolist()[0].date_time))

    empty = write_archive(directory, "empty.zip", "20261212210209", [])
    with open(empty, "rb") as f:
        check(f.read() == b"PK\x05\x06" + bytes(18), "the empty archive is not the end record alone")
    with zipfile.ZipFile(empty) as archive:
        check(archive.namelist() == [] and archive.testzip() is None, "zipfile: the empty archive")
    status, blocks = zipinfo_blocks(empty)
    check(b"central directory contains 0 entries" in blocks[0] and b"Empty zipfile." in blocks[0],
          "zipinfo: the empty archive")

for failure in failures:
    print("FAILED:", failure)
sys.exit(1 if failures else 0)
