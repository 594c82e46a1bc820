#!/usr/bin/env bash
# Installs the build into a throwaway prefix and checks what a desktop finds there: the desktop
# entry is valid and names the installed program and icon, the program in bin/ is the application
# folder's executable, and that folder carries the engine and the interpreter that runs it.
# Usage: install-check.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d "${TMPDIR:-/tmp}/orvane-install-XXXXXX")
trap 'rm -rf "$prefix"' EXIT

fail() {
    echo "FAILED: $*" >&2
    exit 1
}

cmake --install "$build" --prefix "$prefix" >/dev/null

entry="$prefix/share/applications/app.orvane.Orvane.desktop"
icon="$prefix/share/icons/hicolor/256x256/apps/app.orvane.Orvane.png"
app="$prefix/lib/orvane/Orvane.app"
[ -f "$entry" ] || fail "no desktop entry at $entry"
[ -f "$icon" ] || fail "no icon at $icon"
desktop-file-validate "$entry" || fail "desktop-file-validate refused $entry"

exec_line=$(sed -n 's/^Exec=//p' "$entry")
icon_line=$(sed -n 's/^Icon=//p' "$entry")
[ "$exec_line" = "\"$prefix/bin/orvane\"" ] || fail "Exec is $exec_line"
[ "$icon_line" = "$icon" ] || fail "Icon is $icon_line"

[ -x "$prefix/bin/orvane" ] || fail "bin/orvane is not a program"
[ "$(readlink -f "$prefix/bin/orvane")" = "$(readlink -f "$app/Contents/MacOS/orvane")" ] ||
    fail "bin/orvane does not start the application folder's executable"
cmp -s "$app/Contents/MacOS/orvane" "$build/Orvane.app/Contents/MacOS/orvane" ||
    fail "the installed executable is not the built one"

# The engine and its interpreter, where the executable looks for them (beside itself).
python="$app/Contents/Resources/QorBackend/python/bin/python3.12"
[ -x "$python" ] || fail "no interpreter at $python"
[ -f "$app/Contents/Resources/QorBackend/site-packages/orvane/__main__.py" ] || fail "no engine package"
[ -f "$app/Contents/Info.plist" ] || fail "no Info.plist"
PYTHONPATH="$app/Contents/Resources/QorBackend/site-packages" PYTHONDONTWRITEBYTECODE=1 \
    "$python" -c 'import orvane' || fail "the installed engine does not import"

# The entry the application folder carries names the installed files too, never the build folder.
inner="$app/Contents/Resources/app.orvane.Orvane.desktop"
cmp -s "$entry" "$inner" || fail "$inner differs from the menu's entry"
if grep -rqs --binary-files=without-match "$(readlink -f "$build")" "$prefix"; then
    fail "an installed file names the build folder"
fi
echo "installed and checked in $prefix"
