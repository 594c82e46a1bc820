#!/usr/bin/env bash
# Walks the built application with the keyboard alone, as a screen reader reads it
# (scripts/accessibility-walk.py), on a desktop of its own: an X server without a screen (Xvfb), a
# private session bus with the accessibility bus on it, and the application with its bundled engine
# on a free port. The walk's trees, Tab stops and pictures are left in OUT.
#
#     run-accessibility-walk.sh APPLICATION OUT
#
# When a program it needs is missing it says so and skips.
set -u

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
application=$1
out=$2
launcher=/usr/libexec/at-spi-bus-launcher

if [ "${ORVANE_WALK_INNER:-}" != 1 ]; then
    for program in Xvfb dbus-run-session xdotool ss "$launcher"; do
        if ! command -v "$program" >/dev/null 2>&1; then
            echo "[  SKIPPED ] $program is not installed (scripts/install-deps.sh installs it)"
            exit 0
        fi
    done
    if ! /usr/bin/python3 -c 'import pyatspi' 2>/dev/null; then
        echo "[  SKIPPED ] python3-pyatspi is not installed (scripts/install-deps.sh installs it)"
        exit 0
    fi
    # shellcheck source=../support/own-display.sh
    . "$here/../support/own-display.sh"
    open_own_display
    if [ -z "$display" ]; then
        echo "$own_display_failure"
        exit 1
    fi
    unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS
    DISPLAY=":$display" HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/run" \
        XDG_CONFIG_HOME="$scratch/home/.config" XDG_DATA_HOME="$scratch/home/.local/share" \
        XDG_CACHE_HOME="$scratch/home/.cache" ORVANE_WALK_INNER=1 ORVANE_WALK_SCRATCH="$scratch" \
        dbus-run-session --config-file="$here/../platform/private-session-bus.conf" -- "$0" "$@"
    exit $?
fi

# On the private bus, with the display.
scratch=$ORVANE_WALK_SCRATCH
"$launcher" --launch-immediately >"$scratch/at-spi.log" 2>&1 &
bus=$!

port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
ORVANE_LOCAL_PORT=$port QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 QT_QPA_PLATFORM=xcb \
    "$application" >"$scratch/app.log" 2>&1 &
app=$!

stop() {
    kill "$app" 2>/dev/null
    wait "$app" 2>/dev/null
    # Quitting leaves the engine running: it is ended here, by the port it listens on.
    for pid in $(ss -ltnpH "sport = :$port" 2>/dev/null | grep -o 'pid=[0-9]*' | cut -d= -f2 | sort -u); do
        kill "$pid" 2>/dev/null
    done
    kill "$bus" 2>/dev/null
    wait "$bus" 2>/dev/null
}
trap stop EXIT

rm -rf "$out"
mkdir -p "$out"
ORVANE_LOCAL_PORT=$port /usr/bin/python3 "$root/scripts/accessibility-walk.py" --out "$out" --settle "${ORVANE_WALK_SETTLE:-1.5}"
status=$?
if [ "$status" != 0 ]; then
    echo "--- application log (last lines)"
    tail -n 40 "$scratch/app.log"
fi
exit $status
