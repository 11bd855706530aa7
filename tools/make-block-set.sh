#!/usr/bin/env bash
# Writes a set of blocks for the fast setup into DIRECTORY: for each projector from FIRST to LAST
# and each source (3, 93), a block of 24 lines of ten bytes that differs from the simulator's own
# and, with another SEED (0 unless given), from the blocks of that seed.
#   tools/make-block-set.sh DIRECTORY FIRST LAST [SEED]
set -euo pipefail
directory=$1
seed=${4:-0}
mkdir -p "$directory"
for p in $(seq "$2" "$3"); do
    for s in 3 93; do
        for line in $(seq 0 23); do
            bytes=()
            for i in $(seq 0 9); do
                printf -v byte '%02X' $(((p * 61 + s * 7 + (line * 10 + i) * 3 + seed) & 255))
                bytes+=("$byte")
            done
            printf '%s\r\n' "${bytes[*]}"
        done >"$directory/Projector${p}_Source${s}.txt"
    done
done
