#!/usr/bin/env python3
"""Refuses a fixed name in the shared temporary folder in the given folders' tests, benchmarks and
scripts: two runs at once would write the same file, and one would read what the other wrote (or
nothing). A file of a test or benchmark goes into a folder of the run's own (QTemporaryDir,
mkdtemp, mktemp -d, tempfile.mkdtemp), which may then hold fixed names.

    check-temporary-names.py FOLDER...
"""
import pathlib
import re
import sys

# Each: a file suffix and what a fixed name under the shared temporary folder looks like there.
PATTERNS = [
    ((".cpp", ".h"), re.compile(r'temp_directory_path\([^)]*\)\s*/\s*"')),
    ((".cpp", ".h"), re.compile(r'tempPath\(\)\s*\+\s*(?:QStringLiteral\()?"(?![^"]*XXXXXX)[^"]*"')),
    ((".cpp", ".h"), re.compile(r'QTemporaryFile\s*\w*\s*[({]\s*(?:QStringLiteral\()?"/tmp/(?![^"]*XXXXXX)')),
    ((".py",), re.compile(r'gettempdir\(\)\s*,\s*["\']|["\']/tmp/[\w.-]+["\']')),
    ((".sh",), re.compile(r'(?:>|\s-o|\s--out)\s*"?(?:/tmp|\$\{?TMPDIR(?::-/tmp)?\}?)/[\w.-]+')),
]


def main(folders):
    found = []
    for folder in folders:
        for path in sorted(pathlib.Path(folder).rglob("*")):
            if not path.is_file():
                continue
            for suffixes, pattern in PATTERNS:
                if path.suffix not in suffixes:
                    continue
                text = path.read_text(encoding="utf-8", errors="replace")
                for number, line in enumerate(text.splitlines(), 1):
                    if pattern.search(line) and not line.lstrip().startswith(("//", "#")):
                        found.append(f"{path}:{number}: {line.strip()}")
    for line in found:
        print(f"a fixed name in the shared temporary folder: {line}")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
