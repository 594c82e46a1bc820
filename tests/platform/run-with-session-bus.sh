#!/usr/bin/env bash
# Runs a test program on a private session bus of its own (dbus-run-session), with no display and
# a throwaway runtime folder. The bus starts no service by itself (private-session-bus.conf), so only
# what the test puts on it is there. Works as root and where no session bus exists.
#
# When dbus-run-session is missing the program still runs, with ORVANE_SESSION_BUS_UNAVAILABLE set
# to the reason, and skips its cases saying so.
set -u

if [ "${ORVANE_SESSION_BUS_INNER:-}" != 1 ]; then
    if ! command -v dbus-run-session >/dev/null 2>&1; then
        ORVANE_SESSION_BUS_UNAVAILABLE="dbus-run-session is not installed (package dbus)" "$@"
        exit $?
    fi
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
    mkdir -p "$scratch/run"
    chmod 700 "$scratch/run"
    unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
    here=$(cd "$(dirname "$0")" && pwd)
    XDG_RUNTIME_DIR="$scratch/run" ORVANE_SESSION_BUS_INNER=1 \
        dbus-run-session --config-file="$here/private-session-bus.conf" -- "$0" "$@"
    exit $?
fi

"$@"
