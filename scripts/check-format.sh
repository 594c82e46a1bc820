#!/usr/bin/env bash
# Fails when a C++ file of the repository differs from what clang-format makes of it with the
# repository's .clang-format, and names the files. Only the files git tracks are read (never a
# build folder or a file in the making), with the clang-format the project is formatted with
# (Debian 12's, version 14): another version lays some lines out otherwise, which is no drift.
# To mend: clang-format -i FILE...
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

formatter=${CLANG_FORMAT:-clang-format}
version=$("$formatter" --version | sed -n 's/.*clang-format version \([0-9]*\)\..*/\1/p')
if [ "$version" != "14" ]; then
    echo "check-format: $formatter is version ${version:-unknown}; the files are formatted with version 14" >&2
    exit 1
fi

mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
# One run over every file; each difference is reported as "FILE:LINE:COLUMN: error: ...".
report=$("$formatter" --style=file --dry-run --Werror "${files[@]}" 2>&1) || true
differing=$(printf '%s\n' "$report" | sed -n 's/^\([^ :]*\):[0-9]*:[0-9]*: error: .*/\1/p' | sort -u)
if [ -n "$differing" ]; then
    echo "check-format: these files differ from clang-format's layout (clang-format -i FILE...):" >&2
    printf '    %s\n' $differing >&2
    exit 1
elif printf '%s\n' "$report" | grep -q .; then
    printf '%s\n' "$report" >&2
    exit 1
fi
echo "check-format: ${#files[@]} files as clang-format lays them out"
