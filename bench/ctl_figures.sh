#!/usr/bin/env bash
# quorvanectl beside the window, in the same run on the same machine, each program started afresh
# `runs` times, the two alternating:
#   - "version": the program started to print its version and end: loading the program and its
#     libraries (`quorvane --version`, `quorvanectl --version`);
#   - "compare": one compare of the blocks of one simulated projector with the block set 3.1, from
#     start to exit (the window's unattended `/C3` on the offscreen platform, and
#     `quorvanectl compare 3.1`), over the same settings and the same simulator;
# each as the median wall time and the median peak memory (maximum resident set size), and the
# ratio quorvanectl / window.
#
#   bench/ctl_figures.sh [build directory] [runs]         (defaults: build 7)
set -euo pipefail

build=$(readlink -f "${1:-build}")
runs=${2:-7}
quorvane=$build/app/quorvane
quorvanectl=$build/app/ctl/quorvanectl
sim=$build/sim/quorvane-sim
for program in "$quorvane" "$quorvanectl" "$sim" /usr/bin/time; do
    [ -x "$program" ] || { echo "missing $program (build it first; /usr/bin/time: apt-get install time)" >&2; exit 2; }
done

. "$(dirname "$0")/one_projector_line.sh"
# One projector whose blocks are those of the set: every compare finds them equal.
mkdir -p "$work/set"
"$(dirname "$0")/../tools/make-block-set.sh" "$work/set" 1 1 >/dev/null
cp -r "$work/set" "$work/projectors"
start_line "$sim" --blocks "$work/projectors"
echo "BlockDirVersion3=\"$work/set\"" >>"$settings_file"

# measure NAME COMMAND...: one start; appends "seconds kilobytes" to $work/NAME.
measure() {
    local name=$1
    shift
    /usr/bin/time -f '%e %M' -o "$work/time" "$@" >/dev/null 2>&1 || {
        echo "$name: $* ended with status $?" >&2
        exit 1
    }
    cat "$work/time" >>"$work/$name"
}
for ((run = 0; run < runs; ++run)); do
    measure window-version "$quorvane" --version
    measure ctl-version "$quorvanectl" --version
    measure window-compare "$quorvane" -platform offscreen /C3
    measure ctl-compare "$quorvanectl" compare 3.1
done

median() { # column file
    sort -g -k"$1" "$2" | awk -v c="$1" '{ v[NR] = $c } END { print v[int((NR + 1) / 2)] }'
}
printf '%-8s %-12s %10s %12s\n' job program "median s" "median RSS kB"
for job in version compare; do
    for program in window ctl; do
        printf '%-8s %-12s %10s %12s\n' "$job" "$program" \
            "$(median 1 "$work/$program-$job")" "$(median 2 "$work/$program-$job")"
    done
    awk -v job="$job" -v ts="$(median 1 "$work/ctl-$job")" -v tw="$(median 1 "$work/window-$job")" \
        -v ms="$(median 2 "$work/ctl-$job")" -v mw="$(median 2 "$work/window-$job")" \
        'BEGIN { printf "%-8s quorvanectl / window: time %.2f, memory %.2f\n", job, ts / tw, ms / mw }'
done
echo "($runs runs of each, alternating; $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg))"
