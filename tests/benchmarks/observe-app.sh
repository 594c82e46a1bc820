#!/usr/bin/env bash
# The application on the observe screen as an operator runs it, beside a player that only decodes
# the same live stream. The built bundle opens under Xvfb (1440 x 900, openbox when it is installed,
# a session bus of its own) on its bundled engine, whose live stream comes at 25 pictures a second
# of 1280 px, with the scene's areas shown ("Áreas anotadas" is on in a new profile). Then, for
# each round, `mpv --no-config --no-audio --vo=null` reads the same stream, and both processes' CPU
# time (and the application's main and preview stream threads') is read from /proc over the same
# seconds, beside a bare Qt window at the live picture's size reading the same stream
# (bench_bare_window: TurboJPEG on a reader thread, QPainter::drawImage, nothing else), the
# application's own floor. Everything runs pinned to the same cores. Then one plain TurboJPEG decode
# of the same stream's pictures is timed beside the stream thread's milliseconds a picture. A peer
# that does not run or a floor that is not measured ends the script with an error.
#
#   bash tests/benchmarks/observe-app.sh [rounds, default 3] [seconds, default 30] [cores, default 0-3]
#
# Needs Xvfb, dbus-daemon and mpv; built with scripts/build.sh (or ORVANE_BUILD_DIR).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${ORVANE_BUILD_DIR:-$root/build}
app=$build/Orvane.app/Contents/MacOS/orvane
rounds=${1:-3}
seconds=${2:-30}
cores=${3:-0-3}
bare_window=$build/tests/benchmarks/bench_bare_window
[ -x "$bare_window" ] || { echo "observe-app: no $bare_window (scripts/build.sh)" >&2; exit 2; }
for tool in Xvfb dbus-launch mpv taskset; do
    command -v "$tool" > /dev/null || { echo "observe-app: $tool is not installed" >&2; exit 2; }
done
[ -x "$app" ] || { echo "observe-app: no bundle at $app (scripts/build.sh)" >&2; exit 2; }

# shellcheck source=../support/own-display.sh
. "$root/tests/support/own-display.sh"
open_own_display 1440x900
[ -n "$display" ] || { echo "observe-app: $own_display_failure" >&2; exit 1; }
pids=()
finish() {
    # The bundled engine outlives the application that started it: it goes first.
    if [ -n "${application:-}" ]; then
        for child in $(pgrep -P "$application" || true); do kill "$child" 2> /dev/null || true; done
    fi
    for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2> /dev/null || true; done
    close_own_display
}
trap finish EXIT

port=$((18700 + RANDOM % 200))
export DISPLAY=:$display HOME=$scratch/home XDG_RUNTIME_DIR=$scratch/run QT_QPA_PLATFORM=xcb
eval "$(dbus-launch --sh-syntax --config-file="$root/tests/platform/private-session-bus.conf")"
pids+=("$DBUS_SESSION_BUS_PID")
if command -v openbox > /dev/null; then
    openbox > "$scratch/openbox.log" 2>&1 &
    pids+=($!)
fi
# The live picture at 25 a second ("Quadros/s da visualização"), the rate mpv is given below: the
# application's own default asks fewer.
mkdir -p "$HOME/.config/orvane"
printf '[General]\npreview.fps=@ByteArray(25)\npreview.maxWidth=@ByteArray(1280)\n' > "$HOME/.config/orvane/defaults.ini"
ORVANE_LOCAL_PORT=$port taskset -c "$cores" "$app" > "$scratch/app.log" 2>&1 &
application=$!
pids+=("$application")
stream="http://127.0.0.1:$port/api/v1/preview.mjpeg?fps=25&max_width=1280"

# CPU ticks (1/100 s) of a process, of the application's main thread, or of its threads by name.
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
main_ticks() { awk '{print $14 + $15}' "/proc/$application/task/$application/stat"; }
thread_ticks() {
    local sum=0 task
    for task in /proc/"$application"/task/*; do
        if [[ $(cat "$task/comm") == $1 ]]; then sum=$((sum + $(awk '{print $14 + $15}' "$task/stat"))); fi
    done
    echo "$sum"
}

# The application is on the observe screen once its preview thread works.
for _ in $(seq 120); do
    if [ "$(thread_ticks 'local.orvane.pr*')" -gt 50 ]; then break; fi
    kill -0 "$application" 2> /dev/null || { echo "observe-app: the application ended" >&2; cat "$scratch/app.log" >&2; exit 1; }
    sleep 1
done
sleep 5

# A share of one core over the round, from ticks.
share() { awk -v t="$1" -v s="$seconds" 'BEGIN {printf "%.1f %%", t / s}'; }
# The stream thread's CPU milliseconds a picture, at the 25 a second the engine sends.
per_picture() { awk -v t="$1" -v s="$seconds" 'BEGIN {printf "%.2f", 10 * t / (25 * s)}'; }
ratio() { awk -v a="$1" -v p="$2" 'BEGIN {printf "%.2f", (p > 0) ? a / p : 0}'; }
printf '%-6s %9s %9s %7s %9s %7s %10s %12s %11s  %s\n' round app bare ratio mpv ratio "app main" "app stream" \
    "stream ms" load
stream_ms=()
for round in $(seq "$rounds"); do
    taskset -c "$cores" mpv --no-config --no-audio --vo=null --really-quiet "$stream" > /dev/null 2>&1 &
    player=$!
    taskset -c "$cores" "$bare_window" "$stream" 1115x627 > /dev/null 2>&1 &
    bare=$!
    pids+=("$player" "$bare")
    sleep 4
    a0=$(ticks "$application") p0=$(ticks "$player") b0=$(ticks "$bare") m0=$(main_ticks)
    s0=$(thread_ticks 'local.orvane.pr*')
    sleep "$seconds"
    a1=$(ticks "$application") p1=$(ticks "$player") b1=$(ticks "$bare") m1=$(main_ticks)
    s1=$(thread_ticks 'local.orvane.pr*')
    kill "$player" "$bare"
    wait "$player" "$bare" 2> /dev/null || true
    if [ $((p1 - p0)) -le 0 ] || [ $((b1 - b0)) -le 0 ]; then
        echo "observe-app: a peer did not run in round $round (mpv $((p1 - p0)), bare window $((b1 - b0)) ticks)" >&2
        exit 3
    fi
    stream_ms+=("$(per_picture $((s1 - s0)))")
    printf '%-6s %9s %9s %7s %9s %7s %10s %12s %11s  %s\n' "$round" "$(share $((a1 - a0)))" "$(share $((b1 - b0)))" \
        "$(ratio $((a1 - a0)) $((b1 - b0)))" "$(share $((p1 - p0)))" "$(ratio $((a1 - a0)) $((p1 - p0)))" \
        "$(share $((m1 - m0)))" "$(share $((s1 - s0)))" "${stream_ms[-1]}" "$(cut -d' ' -f1 /proc/loadavg)"
done
echo "(ratio: the application over the bare window, goal at most 1.10; over mpv --vo=null, no goal)"

# One plain decode of the same stream's pictures, on the same cores, with the application still
# running: back to back, and at the stream's pace.
floor=$(taskset -c "$cores" "$build/tests/benchmarks/bench_observe_screen" decode "$stream" 2> /dev/null || true)
decode=$(awk '{print $3}' <<< "$floor")
paced=$(awk '{print $6}' <<< "$floor")
if [ -z "$decode" ] || [ -z "$paced" ] || [ "$decode" = 0.000 ]; then
    echo "observe-app: no decode floor (bench_observe_screen decode)" >&2
    exit 3
fi
printf '\none decode of these pictures: %s ms back to back, %s ms at 25 a second\n' "$decode" "$paced"
for round in $(seq "$rounds"); do
    awk -v r="$round" -v m="${stream_ms[$((round - 1))]}" -v d="$decode" -v p="$paced" \
        'BEGIN {printf "round %s: the stream thread is %.2f x one decode, %.2f x one paced decode\n", r, m / d, m / p}'
done
