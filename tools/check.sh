#!/usr/bin/env bash
# Builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/build.sh
# Four at a time: the end-to-end tests that run with the program's own one-second ticks mostly
# wait, and those with shortened ticks take turns among themselves (tests/e2e/CMakeLists.txt).
ctest --test-dir build --output-on-failure -j4
