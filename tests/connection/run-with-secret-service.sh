#!/usr/bin/env bash
# Runs a test program against a real Secret Service: a private session bus (dbus-run-session) with
# a gnome-keyring-daemon of its own, whose login keyring is created in a throwaway home and unlocked
# with a throwaway password. Needs no display and no existing session bus, and works as root.
#
# When the programs are missing or the keyring does not come up, the test program still runs, with
# ORVANE_SECRET_SERVICE_UNAVAILABLE set to the reason, and skips its cases saying so.
set -u

unavailable() {
    ORVANE_SECRET_SERVICE_UNAVAILABLE="$1" "${@:2}"
    exit $?
}

if [ "${ORVANE_SECRET_SERVICE_INNER:-}" != 1 ]; then
    for program in dbus-run-session dbus-send gnome-keyring-daemon; do
        if ! command -v "$program" >/dev/null 2>&1; then
            unavailable "$program is not installed (packages dbus, gnome-keyring)" "$@"
        fi
    done
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
    mkdir -p "$scratch/home" "$scratch/run" "$scratch/data" "$scratch/config" "$scratch/cache"
    chmod 700 "$scratch/run"
    unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS GNOME_KEYRING_CONTROL
    HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/run" XDG_DATA_HOME="$scratch/data" \
        XDG_CONFIG_HOME="$scratch/config" XDG_CACHE_HOME="$scratch/cache" ORVANE_SECRET_SERVICE_INNER=1 \
        dbus-run-session -- "$0" "$@"
    exit $?
fi

# Inside the private bus.
password=$(head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n')
printf '%s' "$password" | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
keyring=$!

up=0
for _ in $(seq 100); do
    if dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
        string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'; then
        up=1
        break
    fi
    if ! kill -0 "$keyring" 2>/dev/null; then
        break
    fi
    sleep 0.1
done

if [ "$up" = 1 ]; then
    # What a test needs to restart the keyring itself: the daemon to stop and the password that
    # unlocks the login keyring again.
    ORVANE_SECRET_SERVICE_PID="$keyring" ORVANE_SECRET_SERVICE_PASSWORD="$password" "$@"
    status=$?
else
    ORVANE_SECRET_SERVICE_UNAVAILABLE="gnome-keyring-daemon did not come up on the private session bus" "$@"
    status=$?
fi
kill "$keyring" 2>/dev/null
wait "$keyring" 2>/dev/null
exit $status
