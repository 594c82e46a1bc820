#!/usr/bin/env bash
# Runs the benchmarks of the build (scripts/build.sh) and sets every figure beside its goal. Each
# figure is a ratio to a floor or a peer measured in the same run (a plain parse, one keyframe
# decode, ffmpeg's decode, a bare Qt window reading the same stream), so that another process
# slowing the machine slows both sides of it alike.
#
#   bash scripts/bench.sh            # every benchmark, all its rows, each ratio beside its goal
#   bash scripts/bench.sh --quick    # the ratios only, short runs (a minute or two); fails when one
#                                    # is above 1.5 times its goal, or a floor could not be measured
#
# ORVANE_BENCH_CORES pins the run to those cores (taskset -c LIST), ORVANE_BUILD_DIR names the build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORVANE_BUILD_DIR:-$root/build}
benchmarks=$build/tests/benchmarks
quick=false
if [ "${1:-}" = "--quick" ]; then
    quick=true
elif [ $# -gt 0 ]; then
    echo "usage: scripts/bench.sh [--quick]" >&2
    exit 2
fi
# A ratio this many times its goal fails the quick run: far past what a loaded machine moves it.
slip=1.5
# Ratios already past that line when the check came in, each with the limit it must not pass
# instead (1.5 times its figure then) until it is mended: "KEY LIMIT" a line, # for comments.
known=$root/tests/benchmarks/known-slips.txt

pin=()
if [ -n "${ORVANE_BENCH_CORES:-}" ]; then
    pin=(taskset -c "$ORVANE_BENCH_CORES")
fi
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
# Every file a benchmark makes goes into this run's own folder.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/orvane-bench-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export TMPDIR=$scratch

failed=0
ratios=$scratch/ratios
: > "$ratios"

# run NAME PROGRAM ARGS...: runs one benchmark; its ratio lines are kept, its other lines shown in
# the full run only.
run() {
    local name=$1
    shift
    local log=$scratch/$name.log
    local program=$benchmarks/$1
    shift
    if [ ! -x "$program" ]; then
        echo "bench: $program is not built (scripts/build.sh)" >&2
        failed=1
        return
    fi
    $quick || printf '\n== %s\n' "$name"
    local status=0
    if $quick; then
        "${pin[@]}" "$program" "$@" > "$log" 2> "$scratch/$name.err" || status=$?
    else
        set +e
        "${pin[@]}" "$program" "$@" 2> "$scratch/$name.err" | tee "$log" | grep -v '^ratio '
        status=${PIPESTATUS[0]}
        set -e
    fi
    grep '^ratio ' "$log" >> "$ratios" || true
    if [ "$status" -ne 0 ]; then
        echo "bench: $name failed (exit $status):" >&2
        tail -5 "$scratch/$name.err" >&2
        failed=1
    fi
}

if $quick; then
    run records bench_records --quick
    run catalog bench_event_catalog --quick
    run observe bench_observe_screen --quick
    run playback bench_playback --quick
    expected=(records_300_decode_per_parse records_10000_decode_per_parse
        catalog_repaint_1k_per_keyframe_decode catalog_repaint_10k_per_keyframe_decode
        catalog_repaint_100k_per_keyframe_decode live_view_per_pictures_as_sent observe_app_per_bare_window
        clip_process_per_ffmpeg clip_with_card_per_ffmpeg)
else
    run records bench_records
    run framing bench_framing
    run preview bench_preview
    run observe bench_observe_screen
    run catalog bench_event_catalog
    run playback bench_playback
    run stream-flood bench_stream_flood
    expected=()
fi

printf '\n%-46s %8s %8s  %s\n' "ratio (cost / its floor, same run)" value goal verdict
while read -r _ key value _ goal; do
    limit=$(awk -v k="$key" '$1 == k {print $2}' "$known" 2> /dev/null || true)
    verdict=$(awk -v v="$value" -v g="$goal" -v s="$slip" -v l="${limit:-0}" 'BEGIN {
        if (l > 0 && v > s * g && v <= l) print "slipped before, known (limit " l ")";
        else if (v > s * g) print "SLIPPED (above " (l > 0 ? "its known limit " l : s " x goal") ")";
        else if (v > g) print "not met"; else print "met" }')
    printf '%-46s %8s %8s  %s\n' "$key" "$value" "$goal" "$verdict"
    if $quick && [[ $verdict == SLIPPED* ]]; then
        failed=1
    fi
done < "$ratios"
for key in "${expected[@]}"; do
    if ! grep -q "^ratio $key " "$ratios"; then
        echo "bench: no figure for $key" >&2
        failed=1
    fi
done
exit "$failed"
