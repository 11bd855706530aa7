#!/usr/bin/env bash
# What a client costs: one key press, `quorvanectl key 1 enter`, from its start to its exit, on a
# line that it takes itself ("direct") and on a line that `quorvanectl serve` holds, which runs the
# request for it ("through the owner"); the same simulator and settings, the two alternating, each
# started afresh `runs` times. Prints the median wall time of each in milliseconds and the ratio.
#
#   bench/owner_figures.sh [build directory] [runs]         (defaults: build 21)
set -euo pipefail

build=$(readlink -f "${1:-build}")
runs=${2:-21}
quorvanectl=$build/app/ctl/quorvanectl
sim=$build/sim/quorvane-sim
for program in "$quorvanectl" "$sim"; do
    [ -x "$program" ] || { echo "missing $program (build it first)" >&2; exit 2; }
done

. "$(dirname "$0")/one_projector_line.sh"
start_line "$sim"

# press NAME: one key press; appends its wall time in milliseconds to $work/NAME.
press() {
    local start end
    start=$(date +%s%N)
    "$quorvanectl" key 1 enter >/dev/null || { echo "$1: the key press failed" >&2; exit 1; }
    end=$(date +%s%N)
    echo $(((end - start) / 1000000)) >>"$work/$1"
}
# serve: quorvanectl serve on the line, once it says that it serves.
serve() {
    rm -f "$work/serve.fifo"
    mkfifo "$work/serve.fifo"
    "$quorvanectl" serve >"$work/serve.fifo" &
    serve_pid=$!
    bench_pids+=("$serve_pid")
    exec {served}<"$work/serve.fifo"
    read -r -t 10 _ <&"$served" || { echo "serve did not start" >&2; exit 1; }
    exec {served}<&-
}
unserve() {
    kill "$serve_pid"
    wait "$serve_pid" 2>/dev/null || true
    serve_pid=
}
for ((run = 0; run < runs; ++run)); do
    press direct
    serve
    press through
    unserve
done

median() { sort -n "$work/$1" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
direct=$(median direct)
through=$(median through)
printf 'one key press, start to exit, median of %d:\n' "$runs"
printf '  direct:            %5d ms\n' "$direct"
printf '  through the owner: %5d ms\n' "$through"
awk -v d="$direct" -v t="$through" 'BEGIN { printf "  ratio through / direct: %.2f\n", t / d }'
