#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Quorvane need.
# Run as root (or with sudo available); does nothing that is already done. Arguments name further
# packages to install the same way (tools/deps-windows.sh passes those of the Windows build).
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-serialport-dev qt6-qpa-plugins libgl-dev
    fonts-dejavu-core # the window's sans and fixed-pitch fonts
    libbenchmark-dev # bench_protocol and bench_link; the rest builds without it
    help2man # the manual pages, from the programs' --help
    lintian # the check of the Debian package
    dpkg-dev # dpkg-shlibdeps, for the Debian package
    qt6-httpserver-dev qt6-websockets-dev libqrencode-dev # the network faces (remote/)
    chromium chromium-driver # the remote page's test in a browser
    "$@"
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
"${sudo_cmd[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
