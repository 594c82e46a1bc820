#!/usr/bin/env bash
# Runs a test program the way a screen reader's desktop runs the application: on an X server of its
# own (Xvfb, on a free display it picks itself), with a private session bus that carries the
# accessibility bus (at-spi-bus-launcher) and Qt's bridge to it switched on, so that the program's
# accessibility events are sent (Qt sends none while no bridge listens).
#
# When Xvfb, dbus-run-session or the accessibility bus is missing or does not come up the program
# still runs, with ORVANE_DISPLAY_UNAVAILABLE set to the reason, and skips its cases saying so.
set -u

here=$(cd "$(dirname "$0")" && pwd)
launcher=/usr/libexec/at-spi-bus-launcher

unavailable() {
    ORVANE_DISPLAY_UNAVAILABLE="$1" QT_QPA_PLATFORM=offscreen "${@:2}"
    exit $?
}

for program in Xvfb dbus-run-session; do
    if ! command -v "$program" >/dev/null 2>&1; then
        unavailable "$program is not installed (packages xvfb, dbus)" "$@"
    fi
done
if [ ! -x "$launcher" ]; then
    unavailable "the accessibility bus is not installed (package at-spi2-core)" "$@"
fi
# shellcheck source=../support/own-display.sh
. "$here/../support/own-display.sh"
open_own_display
if [ -z "$display" ]; then
    unavailable "$own_display_failure" "$@"
fi

unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS
# Inside the private bus: the accessibility bus first, then the program with the bridge on.
export DISPLAY=":$display" HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/run" QT_QPA_PLATFORM=xcb \
    QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 ORVANE_ACCESSIBILITY_LAUNCHER="$launcher"
dbus-run-session --config-file="$here/../platform/private-session-bus.conf" -- bash -c '
    "$ORVANE_ACCESSIBILITY_LAUNCHER" --launch-immediately >/dev/null 2>&1 &
    launcher=$!
    "$@"
    status=$?
    kill "$launcher" 2>/dev/null
    wait "$launcher" 2>/dev/null
    exit $status
' bash "$@"
