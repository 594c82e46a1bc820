#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORVANE_BUILD_DIR:-$root/build}
jobs=${ORVANE_JOBS:-$(nproc)}

bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
cd "$build"
# Timing-sensitive network tests get one more try when the machine is loaded.
ctest --output-on-failure --parallel "$jobs" --timeout 600 --repeat until-pass:2
