#!/usr/bin/env bash
# What the network face costs a key press: `curl` posting {"projector":1,"key":"enter"} to the
# HTTP interface of `quorvanectl serve --listen`, against `quorvanectl key 1 enter` through the
# same serve, each from its start to its exit, alternating, `runs` times; and the wall time of a
# hundred presses over one kept-alive connection, per press. The same simulator and settings.
# Prints medians in milliseconds and the ratio.
#
#   bench/remote_figures.sh [build directory] [runs]         (defaults: build 21)
set -euo pipefail

build=$(readlink -f "${1:-build}")
runs=${2:-21}
quorvanectl=$build/app/ctl/quorvanectl
sim=$build/sim/quorvane-sim
for program in "$quorvanectl" "$sim"; do
    [ -x "$program" ] || { echo "missing $program (build it first)" >&2; exit 2; }
done
command -v curl >/dev/null || { echo "missing curl" >&2; exit 2; }

. "$(dirname "$0")/one_projector_line.sh"
start_line "$sim"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
code=k7m3q9t2
printf '%s\n' "$code" >"$work/code"
chmod 600 "$work/code"
url=http://127.0.0.1:$port/api/v1/key
# One request as curl's configuration: the code stays off every command line.
request() {
    printf 'url = "%s"\nheader = "Authorization: Bearer %s"\n' "$url" "$code"
    printf 'header = "Content-Type: application/json"\noutput = "/dev/null"\n'
    printf 'data = "{\\"projector\\":1,\\"key\\":\\"enter\\"}"\n'
}
request >"$work/one.curl"
for ((i = 0; i < 100; ++i)); do
    [ $i -gt 0 ] && echo next
    request
done >"$work/hundred.curl"

mkfifo "$work/serve.fifo"
"$quorvanectl" serve --listen "127.0.0.1:$port" --code-file "$work/code" >"$work/serve.fifo" &
bench_pids+=($!)
exec {served}<"$work/serve.fifo"
read -r -t 10 _ <&"$served" || { echo "serve did not start" >&2; exit 1; }

# timed NAME COMMAND...: appends the wall time of the command in milliseconds to $work/NAME.
timed() {
    local name=$1 start end
    shift
    start=$(date +%s%N)
    "$@" >/dev/null || { echo "$name: the key press failed" >&2; exit 1; }
    end=$(date +%s%N)
    echo $(((end - start) / 1000000)) >>"$work/$name"
}
for ((run = 0; run < runs; ++run)); do
    timed ctl "$quorvanectl" key 1 enter
    timed http curl -sf -K "$work/one.curl"
done
# A hundred presses on one connection, one after the other.
start=$(date +%s%N)
curl -sf -K "$work/hundred.curl"
hundred=$((($(date +%s%N) - start) / 1000000))

median() { sort -n "$work/$1" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ctl=$(median ctl)
http=$(median http)
printf 'one key press through quorvanectl serve, start to exit, median of %d:\n' "$runs"
printf '  quorvanectl key 1 enter: %5d ms\n' "$ctl"
printf '  curl to the HTTP face:   %5d ms\n' "$http"
awk -v c="$ctl" -v h="$http" 'BEGIN { printf "  ratio HTTP / quorvanectl: %.2f\n", h / c }'
awk -v h="$hundred" 'BEGIN { printf "a hundred presses on one connection: %d ms, %.1f ms a press\n", h, h / 100 }'
