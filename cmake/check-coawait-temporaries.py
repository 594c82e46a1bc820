#!/usr/bin/env python3
"""Fails when a lambda or a braced temporary is written inside a `co_await` expression.

GCC 12 destroys the members of an aggregate initialised inside a `co_await` operand twice: a
lambda's captured QPointer or shared_ptr, or a braced struct without constructors that owns
something, is then freed twice. A braced class with constructors (an empty `QueryItems`) is
destroyed rightly, but the text cannot tell the two apart, so every brace is refused. What an
awaited call takes is made first, as a named object, and the named object is passed:

    const QByteArray empty("{}");
    const auto answer = co_await platform::awaitGuarded(client->data("POST", path, {}, empty), current);

is refused for its `{}`; write `const connection::QueryItems none;` before it and pass `none`. The expression is
read from `co_await` to the end of its statement or of the parenthesis it stands in, with comments
and string literals left out; any `{` in it (a braced initialiser or a lambda's body) is refused.
Usage: check-coawait-temporaries.py <folder>...
"""
import pathlib
import re
import sys

OPENING = {"(": ")", "[": "]", "{": "}"}
CLOSING = {")", "]", "}"}


def without_comments_and_strings(text):
    """The text with comments and literals blanked, keeping every newline where it was."""
    pattern = re.compile(r'//[^\n]*|/\*.*?\*/|R"([^(]*)\(.*?\)\1"|"(\\.|[^"\\\n])*"|\'(\\.|[^\'\\\n])*\'',
                         re.DOTALL)
    return pattern.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), text)


def expression_after(code, start):
    """The text of the `co_await` operand that begins at `start`."""
    depth = 0
    i = start
    while i < len(code):
        ch = code[i]
        if ch in OPENING:
            depth += 1
        elif ch in CLOSING:
            if depth == 0:
                break
            depth -= 1
        elif ch == ";" and depth == 0:
            break
        i += 1
    return code[start:i]


def offences(path):
    code = without_comments_and_strings(path.read_text(encoding="utf-8", errors="replace"))
    for match in re.finditer(r"\bco_await\b", code):
        operand = expression_after(code, match.end())
        brace = operand.find("{")
        if brace >= 0:
            line = code.count("\n", 0, match.end() + brace) + 1
            yield line


def main():
    found = []
    for folder in sys.argv[1:]:
        for path in sorted(pathlib.Path(folder).rglob("*")):
            if path.suffix in (".cpp", ".h") and path.is_file():
                found.extend((path, line) for line in offences(path))
    for path, line in found:
        print(f"{path}:{line}: a lambda or braced temporary inside a co_await expression; "
              "make it a named object before the co_await")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
