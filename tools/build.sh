#!/usr/bin/env bash
# Installs what is missing, configures and builds everything into build/, or only the targets
# named on the command line.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh
launcher=()
# A compiler cache, where one is installed, makes rebuilds of other checkouts cheap.
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVANE_WERROR=ON "${launcher[@]}" >/dev/null
cmake --build build ${1:+--target "$@"}
