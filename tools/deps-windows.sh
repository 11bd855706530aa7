#!/usr/bin/env bash
# Installs the Debian 12 packages that the Windows build and its checks need besides those of
# tools/deps.sh: the MinGW-w64 cross compiler, the installer maker, Wine and an X server for it,
# curl and jq, which ask the Windows build's remote server from Linux.
# Wine is the 64-bit one alone (wine64): the Windows build is 64-bit, and a fresh Debian has no
# i386 architecture for the 32-bit half, which the `wine` package only recommends.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh \
    g++-mingw-w64-x86-64-posix \
    nsis \
    wine wine64 \
    xvfb xauth \
    curl jq
