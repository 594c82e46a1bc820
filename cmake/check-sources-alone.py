#!/usr/bin/env python3
"""Fails when a source file or a header does not compile on its own.

scripts/build.sh compiles six files of a library or test program as one unit (a unity build): a
file that uses a type without including its header still compiles there whenever another file of
its unit included it first, and a plain build (`cmake -S . -B out -G Ninja`, one file a unit) then
fails. Given a batched build, this check parses every source file of a batch alone, with the flags
and the precompiled header its unit was compiled with; given a build of one file a unit (the
sanitizer build), whose sources compiled alone already, it parses none. Either way it parses every
header of Orvane/ and tests/ alone, with the flags of a unit of its folder. It only parses
(`-fsyntax-only`) and needs nothing but the build it reads, but each file costs about a second of
processor time (the precompiled header is read each time), so it is not part of CI:
scripts/sanitize.sh runs it, and after a change to what files include, run it on build/ to learn
what the plain build would make of it.

Usage: check-sources-alone.py <build folder> [jobs] [path part...]
Only the files whose path holds one of the path parts are checked, when any is given.
"""
import concurrent.futures
import json
import os
import pathlib
import re
import resource
import shlex
import subprocess
import sys

INCLUDED = re.compile(r'^#include "([^"]+)"', re.MULTILINE)


def syntax_only(arguments, source):
    """The unit's command made to parse `source` alone and write nothing."""
    out = []
    skip = False
    for argument in arguments:
        if skip:
            skip = False
            continue
        if argument in ("-o", "-c"):
            skip = True
            continue
        out.append(argument)
    return out + ["-fsyntax-only", source]


def commands(build, root):
    """(what is checked, command) for every source and header."""
    entries = json.loads((build / "compile_commands.json").read_text())
    checks = []
    folder_flags = {}  # a source folder -> the arguments of a unit of its library
    for entry in entries:
        arguments = entry.get("arguments") or shlex.split(entry["command"])
        unit = pathlib.Path(entry["file"])
        if unit.name == "mocs_compilation.cpp" or "cmake_pch" in unit.name:
            continue
        if "Unity" not in unit.parts:
            # A unit of one source: the build compiled it on its own already.
            folder_flags.setdefault(unit.parent, (entry["directory"], arguments))
            continue
        for source in (pathlib.Path(p) for p in INCLUDED.findall(unit.read_text())):
            checks.append((source, entry["directory"], syntax_only(arguments, str(source))))
            folder_flags.setdefault(source.parent, (entry["directory"], arguments))
    headers = sorted((root / "Orvane").rglob("*.h")) + sorted((root / "tests").rglob("*.h"))
    for header in headers:
        flags = folder_flags.get(header.parent)
        if flags is None:
            continue  # a folder no unit compiles has nobody to break
        directory, arguments = flags
        checks.append((header, directory, syntax_only(arguments, "-x") + ["c++", "-"]))
    return checks


def run(check):
    path, directory, command = check
    stdin = None
    if command[-1] == "-":
        stdin = f'#include "{path}"\n'
    done = subprocess.run(command, cwd=directory, input=stdin, capture_output=True, text=True)
    return path, done.returncode, done.stderr


def main():
    build = pathlib.Path(sys.argv[1]).resolve()
    jobs = int(sys.argv[2]) if len(sys.argv) > 2 else os.cpu_count()
    root = pathlib.Path(__file__).resolve().parent.parent
    checks = commands(build, root)
    parts = sys.argv[3:]
    if parts:
        checks = [check for check in checks if any(part in str(check[0]) for part in parts)]
    failed = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for done in concurrent.futures.as_completed([pool.submit(run, check) for check in checks]):
            path, code, errors = done.result()
            if code != 0:
                failed.append(path)
                sys.stderr.write(f"--- {path.relative_to(root)} does not compile on its own:\n{errors}\n")
                sys.stderr.flush()
    if failed:
        print(f"check-sources-alone: {len(failed)} of {len(checks)} files do not compile on their own")
        return 1
    used = resource.getrusage(resource.RUSAGE_CHILDREN)
    print(f"check-sources-alone: {len(checks)} sources and headers compile on their own "
          f"({used.ru_utime + used.ru_stime:.0f} s of processor time)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
