#!/usr/bin/env bash
# Installs what is missing, builds, and starts Orvane on its bundled engine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORVANE_BUILD_DIR:-$root/build}

bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"

bundle="$build/Orvane.app"
backend="$bundle/Contents/Resources/QorBackend"
port=${ORVANE_LOCAL_PORT:-8765}
data_dir=${ORVANE_DATA_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/Orvane/engine}
mkdir -p "$data_dir/logs"

echo "Motor de demonstração: http://127.0.0.1:$port/api/v1 (dados em $data_dir)"
echo "Pré-visualização ao vivo: http://127.0.0.1:$port/api/v1/preview.mjpeg"
"$bundle/Contents/MacOS/orvane"
cd "$backend/site-packages"
exec env PYTHONNOUSERSITE=1 PYTHONDONTWRITEBYTECODE=1 ORVANE_DATA_DIR="$data_dir" \
    "$backend/python/bin/python3.12" -m orvane serve --data-dir "$data_dir" --port "$port"
