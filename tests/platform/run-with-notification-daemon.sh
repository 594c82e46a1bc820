#!/usr/bin/env bash
# Runs a test program on a desktop of its own: an X server without a screen (Xvfb), a private
# session bus (dbus-run-session, starting no service by itself) and a notification daemon (dunst,
# with dunstrc from this folder) on that bus. The program finds DISPLAY and the bus in its
# environment.
#
# When any of it is missing or does not come up the program still runs, with
# ORVANE_NOTIFICATION_DAEMON_UNAVAILABLE set to the reason, and skips its cases saying so.
set -u

here=$(cd "$(dirname "$0")" && pwd)

unavailable() {
    ORVANE_NOTIFICATION_DAEMON_UNAVAILABLE="$1" "${@:2}"
    exit $?
}

if [ "${ORVANE_DESKTOP_INNER:-}" != 1 ]; then
    for program in Xvfb dbus-run-session dbus-send dunst; do
        if ! command -v "$program" >/dev/null 2>&1; then
            unavailable "$program is not installed (packages xvfb, dbus, dunst)" "$@"
        fi
    done
    # shellcheck source=../support/own-display.sh
    . "$here/../support/own-display.sh"
    open_own_display
    if [ -z "$display" ]; then
        unavailable "$own_display_failure" "$@"
    fi

    unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
    DISPLAY=":$display" HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/run" ORVANE_DESKTOP_INNER=1 \
        ORVANE_DESKTOP_SCRATCH="$scratch" \
        dbus-run-session --config-file="$here/private-session-bus.conf" -- "$0" "$@"
    exit $?
fi

# On the private bus, with the display.
dunst -config "$here/dunstrc" >"$ORVANE_DESKTOP_SCRATCH/dunst.log" 2>&1 &
daemon=$!

up=0
for _ in $(seq 100); do
    if dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
        string:org.freedesktop.Notifications 2>/dev/null | grep -q 'boolean true'; then
        up=1
        break
    fi
    kill -0 "$daemon" 2>/dev/null || break
    sleep 0.1
done

if [ "$up" = 1 ]; then
    "$@"
    status=$?
else
    ORVANE_NOTIFICATION_DAEMON_UNAVAILABLE="dunst did not come up: $(tail -n 3 "$ORVANE_DESKTOP_SCRATCH/dunst.log" | tr '\n' ' ')" "$@"
    status=$?
fi
kill "$daemon" 2>/dev/null
wait "$daemon" 2>/dev/null
exit $status
