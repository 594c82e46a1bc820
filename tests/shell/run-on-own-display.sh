#!/usr/bin/env bash
# Runs a test program on an X server of its own (Xvfb, on a free display it picks itself) and a
# private session bus that starts no service, with the xcb platform, a throwaway home and runtime
# folder. The program starts whatever else it needs on that display (a tray host).
#
# When Xvfb or dbus-run-session is missing or does not come up the program still runs, with
# ORVANE_DISPLAY_UNAVAILABLE set to the reason, and skips its cases saying so.
set -u

here=$(cd "$(dirname "$0")" && pwd)

unavailable() {
    ORVANE_DISPLAY_UNAVAILABLE="$1" QT_QPA_PLATFORM=offscreen "${@:2}"
    exit $?
}

for program in Xvfb dbus-run-session; do
    if ! command -v "$program" >/dev/null 2>&1; then
        unavailable "$program is not installed (packages xvfb, dbus)" "$@"
    fi
done
# shellcheck source=../support/own-display.sh
. "$here/../support/own-display.sh"
open_own_display
if [ -z "$display" ]; then
    unavailable "$own_display_failure" "$@"
fi

unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
DISPLAY=":$display" HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/run" QT_QPA_PLATFORM=xcb \
    dbus-run-session --config-file="$here/../platform/private-session-bus.conf" -- "$@"
