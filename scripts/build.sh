#!/usr/bin/env bash
# Configures (once) and builds the project into build/ (or $ORVANE_BUILD_DIR).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORVANE_BUILD_DIR:-$root/build}
jobs=${ORVANE_JOBS:-$(nproc)}

# ccache hashes paths relative to the checkout, so every clone of the repository shares the cache.
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
# Units are compiled with a precompiled header in front (cmake/Precompiled.cmake); ccache caches
# them only with these two.
export CCACHE_SLOPPINESS=pch_defines,time_macros

# Release (optimised, no debug information) unless ORVANE_BUILD_TYPE names another, e.g.
# RelWithDebInfo for profiling. A folder this script makes compiles the sources six to a unit
# (ORVANE_UNITY_BUILD, see cmake/OrvaneTargets.cmake), which takes far less processor time for a
# clean build; a folder configured by hand keeps the options it was given (a plain folder stays
# plain, so that changing one file compiles that file alone).
if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${ORVANE_BUILD_TYPE:-Release}" \
        -DORVANE_UNITY_BUILD=ON "$@"
elif [ $# -gt 0 ]; then
    cmake -S "$root" -B "$build" "$@"
fi
cmake --build "$build" --parallel "$jobs"
