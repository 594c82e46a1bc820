#!/usr/bin/env bash
# Installs every Debian package the project needs to build, run and test. Does nothing when all of
# them are present; runs apt-get update only when something is missing.
set -euo pipefail

packages=(
    # toolchain
    build-essential cmake ninja-build ccache pkg-config git clang-format
    # libraries
    qt6-base-dev qt6-base-dev-tools qt6-translations-l10n qcoro-qt6-dev
    libboost1.81-dev libboost-json1.81-dev
    libsecret-1-dev libturbojpeg0-dev libjpeg62-turbo-dev libcurl4-openssl-dev
    libavformat-dev libavcodec-dev libswscale-dev libavutil-dev libyuv-dev
    libespeak-ng-dev espeak-ng-data libpcaudio-dev libssl-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    # the bundled engine and the programs the application runs
    python3 python3-pil ffmpeg sqlite3 curl
    # the peer the observe benchmark sets the live picture beside (scripts/bench.sh)
    mpv
    # fonts and desktop services used by the application and its tests
    fonts-inter fonts-material-design-icons-iconfont
    xvfb xauth dbus dbus-x11 gnome-keyring dunst libnotify-bin
    # a tray host for the tests of the tray item on a display of their own
    trayer
    # the tests' own tools: a loopback-only network namespace (unshare, ip)
    util-linux iproute2
    # the check of the installed desktop entry
    desktop-file-utils
    # the keyboard walk of the window through the accessibility bus (scripts/accessibility-walk.py)
    at-spi2-core python3-pyatspi xdotool
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Instalando pacotes: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
