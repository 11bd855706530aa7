#!/usr/bin/env bash
# Start-up of the Windows build under Wine beside the Linux build, in the same run on the same
# machine and X display (Xvfb): the time from the launch to the main window shown. Each program runs on its platform's own window system plugin
# (Linux: xcb; Windows: qwindows, which Wine shows through X) with fresh settings, once to warm
# up and then `runs` times in turn; the figure is the median. The window is looked for every 50 ms
# (Wine maps its windows in more than one step, so the first map seen on the display may not be
# the main window's).
#
#   bench/wine_figures.sh [runs]                   (default 7)
#
# Needs the Linux build (build/app/quorvane) and the Windows build (tools/build-windows.sh);
# for the bench only, not for CI: apt-get install xdotool
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-7}
fail() {
    wine_session_failure="wine_figures.sh: $*"
    echo "$wine_session_failure" >&2
    exit 1
}
command -v xdotool >/dev/null || fail "missing xdotool: apt-get install xdotool"
[ -x build/app/quorvane ] || fail "no Linux build: tools/build.sh quorvane"
[ -e build-windows/quorvane.exe ] || fail "no Windows build: tools/build-windows.sh"

source tools/wine-session.sh
winepath=$(build_tree_winepath)

now_ms() { echo $(($(date +%s%N) / 1000000)); }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

launch() { # linux|wine
    if [ "$1" = linux ]; then
        local config
        config=$(mktemp -d "$work/config.XXXXXX")
        XDG_CONFIG_HOME=$config build/app/quorvane >"$work/linux.log" 2>&1 &
    else
        timeout 5 wine reg delete 'HKLM\Software\Sandvale\Quorvane' /f >/dev/null 2>&1 || true
        WINEPATH=$winepath wine build-windows/quorvane.exe >"$work/wine.log" 2>&1 &
    fi
    pid=$!
    wine_session_pids+=($pid)
}

# Starts the program and sets elapsed to the milliseconds until its main window is mapped.
start_timed() { # linux|wine
    local start
    start=$(now_ms)
    launch "$1"
    elapsed=
    for _ in $(seq 1200); do
        if xdotool search --onlyvisible --name '^Quorvane 708' >/dev/null 2>&1; then
            elapsed=$(($(now_ms) - start))
            break
        fi
        sleep 0.05
    done
    [ -n "$elapsed" ] || fail "$1: no main window within a minute: $(cat "$work/$1.log")"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    [ "$1" = linux ] || wine_settle
}

declare -A times
for kind in linux wine; do
    start_timed "$kind" # warm-up
done
for _ in $(seq "$runs"); do
    for kind in linux wine; do
        start_timed "$kind"
        times[$kind]+="$elapsed "
    done
done
for kind in linux wine; do
    printf '%-6s start to main window, median of %d: %d ms (runs: %s)\n' "$kind" "$runs" \
        "$(tr ' ' '\n' <<<"${times[$kind]}" | grep . | median)" "${times[$kind]% }"
done
