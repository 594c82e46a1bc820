#!/usr/bin/env python3
"""Fails when two source files of one folder each keep a function of the same name to themselves.

Libraries and test programs are compiled a few files at a time as one unit (a unity build). Two
file-local functions of one name then meet: with the same parameters the compiler refuses them,
but with different ones they overload each other silently and a call can reach the other file's
function. Names at file scope inside `namespace {` or declared `static` are compared per folder.
Usage: check-local-names.py <folder>...
"""
import collections
import pathlib
import re
import sys

FUNCTION = re.compile(r"^(?:static\s+|inline\s+|constexpr\s+|template\s*<[^;{]*>\s*)*"
                      r"[A-Za-z_][\w:<>,\s*&]*?[\s*&](\w+)\s*\(")
KEYWORDS = {"if", "for", "while", "switch", "return", "TEST", "TEST_F", "TEST_P", "sizeof"}


def local_functions(path):
    names = set()
    depth = 0
    anonymous = []  # depths at which an anonymous namespace opened
    for line in path.read_text(encoding="utf-8", errors="replace").split("\n"):
        code = re.sub(r'"(\\.|[^"\\])*"|\'(\\.|[^\'\\])*\'', '""', line.split("//")[0])
        if re.match(r"^\s*namespace\s*\{", code):
            anonymous.append(depth)
        at_file_scope = (anonymous and depth == anonymous[-1] + 1) or (depth == 0 and code.startswith("static "))
        if at_file_scope and not code.startswith((" ", "\t", "using", "struct", "class", "enum", "#")):
            match = FUNCTION.match(code)
            if match and match.group(1) not in KEYWORDS:
                names.add(match.group(1))
        for ch in code:
            if ch == "{":
                depth += 1
            elif ch == "}":
                depth -= 1
                if anonymous and depth == anonymous[-1]:
                    anonymous.pop()
    return names


def main(folders):
    clashes = []
    for folder in map(pathlib.Path, folders):
        owners = collections.defaultdict(list)
        for source in sorted(folder.glob("*.cpp")):
            for name in local_functions(source):
                owners[name].append(source.name)
        clashes += [f"{folder}: {name}() in {', '.join(files)}" for name, files in sorted(owners.items())
                    if len(files) > 1]
    for clash in clashes:
        print(clash)
    if clashes:
        print("Each folder's files are compiled together; give one of each pair a name of its own.")
    return 1 if clashes else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
