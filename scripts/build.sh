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
# RelWithDebInfo for profiling. The sources are compiled six to a unit (ORVANE_UNITY_BUILD, see
# cmake/OrvaneTargets.cmake): a clean build takes far less processor time; a build folder
# configured without it is configured again with it.
if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${ORVANE_BUILD_TYPE:-Release}" \
        -DORVANE_UNITY_BUILD=ON "$@"
elif ! grep -q '^ORVANE_UNITY_BUILD:BOOL=ON$' "$build/CMakeCache.txt"; then
    cmake -S "$root" -B "$build" -DORVANE_UNITY_BUILD=ON "$@"
fi
cmake --build "$build" --parallel "$jobs"
