#!/usr/bin/env bash
# Cross-builds Quorvane for 64-bit Windows into build-windows/: quorvane.exe, the test programs
# that run on Windows, and the installer build-windows/Quorvane-<version>-win64.exe.
#
# Qt for Windows comes from the kit qt6.4.2-mingw-w64-x86_64.tar.xz, its QtNetwork add-on
# qt6.4.2-mingw-w64-x86_64-network.tar.xz and its QtWebSockets and QtHttpServer add-on
# qt6.4.2-mingw-w64-x86_64-web.tar.xz, unpacked once into build-windows/qt6-mingw in that order;
# libqrencode for Windows from qrencode-4.1.1-mingw-w64-x86_64.tar.xz, unpacked once into
# build-windows/qrencode-mingw. The kit is looked for in QUORVANE_QT_MINGW_KIT, else in
# shared/toolchains/ beside the repository; the add-ons and libqrencode beside the kit.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps-windows.sh

build=build-windows
kit_name=qt6.4.2-mingw-w64-x86_64.tar.xz
# Beside the repository: the folder that holds the main checkout (a worktree's common git folder
# lies inside it).
repository=$(cd "$(git rev-parse --git-common-dir)/.." && pwd)
kit=${QUORVANE_QT_MINGW_KIT:-$repository/../shared/toolchains/$kit_name}
network=${kit%.tar.xz}-network.tar.xz
web=${kit%.tar.xz}-web.tar.xz
qrencode_archive=$(dirname "$kit")/qrencode-4.1.1-mingw-w64-x86_64.tar.xz
qt=$PWD/$build/qt6-mingw
qrencode=$PWD/$build/qrencode-mingw

mkdir -p "$build"
if [ ! -e "$qt/.unpacked-web" ]; then
    [ -r "$kit" ] || { echo "build-windows.sh: no Qt kit at $kit (set QUORVANE_QT_MINGW_KIT)" >&2; exit 1; }
    [ -r "$network" ] || { echo "build-windows.sh: no QtNetwork add-on at $network" >&2; exit 1; }
    [ -r "$web" ] || { echo "build-windows.sh: no QtWebSockets and QtHttpServer add-on at $web" >&2; exit 1; }
    rm -rf "$qt"
    tar -C "$build" -xJf "$kit"
    tar -C "$build" -xJf "$network"
    tar -C "$build" -xJf "$web"
    touch "$qt/.unpacked-web"
fi
if [ ! -e "$qrencode/.unpacked" ]; then
    [ -r "$qrencode_archive" ] || { echo "build-windows.sh: no libqrencode at $qrencode_archive" >&2; exit 1; }
    rm -rf "$qrencode"
    tar -C "$build" -xJf "$qrencode_archive"
    touch "$qrencode/.unpacked"
fi

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
# The tests run under Wine: CTest starts each test program through it.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVANE_WERROR=ON \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_PREFIX_PATH="$qt;$qrencode" -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_CROSSCOMPILING_EMULATOR=wine "${launcher[@]}" >/dev/null
cmake --build "$build"
(cd "$build" && cpack -C Release -G NSIS >/dev/null)
echo "build-windows.sh: $build/$(cd "$build" && ls Quorvane-*-win64.exe)"
