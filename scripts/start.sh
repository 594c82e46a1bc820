#!/usr/bin/env bash
# Installs what is missing, builds, and opens Orvane; the application starts (or attaches to) the
# engine bundled in it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORVANE_BUILD_DIR:-$root/build}

bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"

exec "$build/Orvane.app/Contents/MacOS/orvane" "$@"
