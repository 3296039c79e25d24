#!/usr/bin/env python3
"""The zip reader judged on archives that programs nobody here wrote make.

    zip_reader_check.py TOOL ZIP

TOOL is skedmill_zip_reader_tool (tests/zip_reader_tool.cpp); ZIP is
Info-ZIP's zip. Info-ZIP writes UTF-8 names without the UTF-8 flag, folders
as entries of their own, extra fields, stored and deflated entries, zip64
records (-fz) and, writing to a pipe, data descriptors; Python's zipfile
writes UTF-8 names with the flag. Every entry must read back byte for byte,
its name decoded, the guide halves paired; a damaged stored entry must be
reported. Prints what failed and exits 1, or exits 0.
"""
import os
import random
import subprocess
import sys
import tempfile
import zipfile

TOOL, ZIP = sys.argv[1:3]
failures = []
rng = random.Random(17)
RUSSIA = "Россия 1"


def check(condition, what):
    if not condition:
        failures.append(what)


def read_with_tool(archive, out_dir):
    """The tool's lines on `archive`, split into fields, and its exit status."""
    os.makedirs(out_dir, exist_ok=True)
    run = subprocess.run([TOOL, archive, out_dir], stdout=subprocess.PIPE)
    lines = [line.split(" ", 6) for line in run.stdout.decode("utf-8").splitlines()]
    return run.returncode, lines


def entries_of(lines):
    """entry number -> (utf8 flag, directory, method, size, name)."""
    return {int(l[1]): (l[2], l[3], int(l[4]), int(l[5]), l[6]) for l in lines if l[0] == "entry"}


def check_data(out_dir, entries, files, what):
    """Each entry that is a file must have read back as the file's bytes."""
    for number, (_, directory, _, size, name) in entries.items():
        if directory == "1":
            continue
        with open(os.path.join(out_dir, str(number)), "rb") as f:
            data = f.read()
        check(name in files and data == files[name] and size == len(data), "%s: data of %r" % (what, name))


with tempfile.TemporaryDirectory() as scratch:
    source = os.path.join(scratch, "files")
    os.makedirs(os.path.join(source, "tv"))
    files = {
        "tv/%s.ndx" % RUSSIA: b"\x01\x00" + rng.randbytes(12),
        "tv/%s.PDT" % RUSSIA: b"JTV 3.x TV Program Data\n\n\n" + b"\x05\x00News." * 5000,
        "1tv.ndx": rng.randbytes(300000),  # deflate does not shrink it: stored by -fz's run too
        "lone.pdt": b"JTV 3.x TV Program Data\n\n\n",
        "readme.txt": b"",
    }
    for name, data in files.items():
        with open(os.path.join(source, name), "wb") as f:
            f.write(data)
    names = sorted(files)
    env = dict(os.environ, LC_ALL="C.UTF-8")

    # Info-ZIP, as on a Linux box: UTF-8 names without the flag, a folder entry.
    for options, label in (([], "zip"), (["-fz"], "zip -fz"), (["-0"], "zip -0")):
        archive = os.path.join(scratch, "%s.zip" % label.replace(" ", ""))
        subprocess.run([ZIP, "-q", "-r", *options, archive, "tv", *[n for n in names if "/" not in n]],
                       cwd=source, env=env, check=True)
        status, lines = read_with_tool(archive, archive + ".out")
        check(status == 0, "%s: the archive does not open: %s" % (label, lines))
        entries = entries_of(lines)
        listed = sorted(e[4] for e in entries.values())
        check(listed == sorted(names + ["tv/"]), "%s: names %s" % (label, listed))
        check(all(e[0] == "0" for e in entries.values()), "%s: Info-ZIP set the UTF-8 flag" % label)
        check([e[4] for e in entries.values() if e[1] == "1"] == ["tv/"], "%s: folder entries" % label)
        check_data(archive + ".out", entries, files, label)
        number = {e[4]: n for n, e in entries.items()}
        pairs = [l for l in lines if l[0] == "pair"]
        check([" ".join(p) for p in pairs] == ["pair tv/%s %s %d %d" % (RUSSIA, RUSSIA, number["tv/%s.ndx" % RUSSIA],
                                                                        number["tv/%s.PDT" % RUSSIA])],
              "%s: pairs %s" % (label, pairs))
        lone = sorted(" ".join(l) for l in lines if l[0] == "lone")
        check(lone == ["lone 1tv.ndx index %d" % number["1tv.ndx"], "lone lone.pdt program_data %d" % number["lone.pdt"]],
              "%s: lone halves %s" % (label, lone))
        check(["ignored", "2"] in lines, "%s: ignored entries %s" % (label, lines[-1]))

    # Info-ZIP writing to a pipe: data descriptors after each entry's data.
    archive = os.path.join(scratch, "streamed.zip")
    streamed = subprocess.run([ZIP, "-q", "-", "1tv.ndx", "lone.pdt"], cwd=source, env=env, stdout=subprocess.PIPE,
                              check=True)
    with open(archive, "wb") as out:
        out.write(streamed.stdout)
    with zipfile.ZipFile(archive) as z:
        check(all(i.flag_bits & 8 for i in z.infolist()), "streamed zip: no data descriptors")
    status, lines = read_with_tool(archive, archive + ".out")
    entries = entries_of(lines)
    check(status == 0 and sorted(e[4] for e in entries.values()) == ["1tv.ndx", "lone.pdt"], "streamed zip: %s" % lines)
    check_data(archive + ".out", entries, files, "streamed zip")

    # Python's zipfile: UTF-8 names with the flag.
    archive = os.path.join(scratch, "python.zip")
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as z:
        for name in names:
            z.writestr(name, files[name])
    status, lines = read_with_tool(archive, archive + ".out")
    entries = entries_of(lines)
    check(status == 0 and sorted(e[4] for e in entries.values()) == names, "python: %s" % lines)
    check(all(e[0] == ("1" if e[4].startswith("tv/") else "0") for e in entries.values()), "python: UTF-8 flags")
    check_data(archive + ".out", entries, files, "python")

    # A byte of a stored entry changed after Info-ZIP wrote it: a CRC error
    # for that entry, the others read.
    archive = os.path.join(scratch, "zip-0.zip")
    with zipfile.ZipFile(archive) as z:
        info = z.getinfo("1tv.ndx")
        number = z.infolist().index(info)
        data_start = info.header_offset + 30 + len(info.filename.encode()) + len(info.extra)
    with open(archive, "r+b") as f:
        f.seek(data_start + 1000)
        byte = f.read(1)
        f.seek(data_start + 1000)
        f.write(bytes([byte[0] ^ 0x40]))
    status, lines = read_with_tool(archive, archive + ".damaged")
    check(["error", str(number), "bad_crc"] in lines, "damaged stored entry: %s" % lines)
    check(len(entries_of(lines)) == len(names), "damaged stored entry: the other entries")

for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)
