#!/usr/bin/env bash
# Builds everything and starts the program on a simulated installation of six projectors
# (packaging/quorvane-demo). The program alone, for real projectors: build/app/quorvane.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/build.sh
QUORVANE=build/app/quorvane QUORVANE_SIM=build/sim/quorvane-sim exec packaging/quorvane-demo "$@"
