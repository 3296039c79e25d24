#!/usr/bin/env python3
"""Our XMLTV judged by programs nobody here wrote.

    xmltv_validate_check.py TOOL XMLLINT DTD TV_VALIDATE_FILE TV_SORT

TOOL is skedmill_xmltv_validate_tool (tests/xmltv_validate_tool.cpp); it
writes a few documents to a scratch directory. Each must be valid against
the XMLTV DTD (xmllint --dtdvalid), pass tv_validate_file with nothing to say but that,
and go through tv_sort with nothing on standard error (tv_sort complains
there of programmes out of order or overlapping). Nothing is fetched from
the network: the DTD is the one given, copied beside the documents.
Prints what failed and exits 1, or exits 0.
"""
import os
import shutil
import subprocess
import sys
import tempfile

TOOL, XMLLINT, DTD, TV_VALIDATE_FILE, TV_SORT = sys.argv[1:6]
failures = []


def run(what, command, directory):
    result = subprocess.run(command, cwd=directory, capture_output=True, text=True)
    # tv_validate_file says "Validated ok." and nothing else when it finds no fault.
    said_more = what == "tv_validate_file" and result.stdout.strip() != "Validated ok."
    if result.returncode != 0 or result.stderr or said_more:
        failures.append(f"{what} {command[-1]}: exit {result.returncode}\n{result.stdout}{result.stderr}")


with tempfile.TemporaryDirectory() as directory:
    written = subprocess.run([TOOL, directory], capture_output=True, text=True)
    if written.returncode != 0:
        print(f"{TOOL} failed: {written.stderr}")
        sys.exit(1)
    # The DOCTYPE names xmltv.dtd beside the document: the parsers look for it there.
    shutil.copy(DTD, os.path.join(directory, "xmltv.dtd"))
    documents = sorted(name for name in os.listdir(directory) if name.endswith(".xml"))
    if len(documents) < 2:
        failures.append(f"the tool wrote {documents}")
    for name in documents:
        path = os.path.join(directory, name)
        run("xmllint", [XMLLINT, "--noout", "--dtdvalid", DTD, path], directory)
        run("tv_validate_file", [TV_VALIDATE_FILE, "--dtd-file", DTD, path], directory)
        run("tv_sort", [TV_SORT, "--output", os.devnull, path], directory)

for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)
