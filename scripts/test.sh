#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test once, in a network namespace that has only
# loopback (see loopback-only.sh). A test that fails is a fault to mend: nothing is run twice.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORVANE_BUILD_DIR:-$root/build}
jobs=${ORVANE_JOBS:-$(nproc)}

bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
cd "$build"
exec bash "$root/scripts/loopback-only.sh" ctest --output-on-failure --parallel "$jobs" --timeout 600
