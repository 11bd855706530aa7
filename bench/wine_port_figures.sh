#!/usr/bin/env bash
# The serial port of the Windows build under Wine beside the Linux build's, in the same run on the
# same machine and X display (Xvfb), each program on a quorvane-sim of its own (projectors 1 and 2)
# on a pseudo-terminal (COM1 in Wine's registry for the Windows build):
#   1. the unattended fast setup /V3 for two projectors: its time, and for every answer of the
#      simulator the time until the next frame began to arrive (the simulator's traffic log, each
#      line stamped as it was written), median and 90 %;
#   2. idle for `idle` seconds with the port open (the program started without arguments, the
#      "Adjust" key of the "RCU" page clicked once): CPU time and wake-ups (voluntary context
#      switches) of the program's threads, read from /proc every second; for Wine also those of
#      its own processes of the session (wineserver, services), which serve the program's calls;
#      and the Windows build idle with its port closed (no click), the floor of a Qt window under
#      Wine, against which the open port's share shows.
#
#   bench/wine_port_figures.sh [idle seconds]        (default 60)
#
# Needs the Linux build (build/app/quorvane, build/sim/quorvane-sim) and the Windows build
# (tools/build-windows.sh); for the bench only, not for CI: apt-get install xdotool
set -euo pipefail
cd "$(dirname "$0")/.."
idle_seconds=${1:-60}
fail() {
    wine_session_failure="wine_port_figures.sh: $*"
    echo "$wine_session_failure" >&2
    exit 1
}
command -v xdotool >/dev/null || fail "missing xdotool: apt-get install xdotool"
[ -x build/app/quorvane ] && [ -x build/sim/quorvane-sim ] ||
    fail "no Linux build: tools/build.sh quorvane quorvane-sim"
[ -e build-windows/quorvane.exe ] || fail "no Windows build: tools/build-windows.sh"

source tools/wine-session.sh
winepath=$(build_tree_winepath)
tools/make-block-set.sh "$work/set31" 1 2

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
percentile90() { sort -n | awk '{ v[NR] = $1 } END { print v[int(NR * 0.9 + 0.5)] }'; }

# A simulator for projectors 1 and 2 whose traffic goes to $work/KIND.traffic, each line behind
# the time it was written (s); sets sim_pid and sim_device.
start_sim() { # kind
    rm -f "$work/$1.device" "$work/$1.traffic"
    build/sim/quorvane-sim --first 1 --last 2 --verbose >"$work/$1.device" \
        2> >(while IFS= read -r line; do echo "$EPOCHREALTIME $line"; done >"$work/$1.traffic") &
    sim_pid=$!
    wine_session_pids+=($sim_pid)
    for _ in $(seq 100); do
        [ -s "$work/$1.device" ] && break
        sleep 0.1
    done
    sim_device=$(head -n 1 "$work/$1.device")
    [ -n "$sim_device" ] || fail "quorvane-sim did not start"
}

# The settings of a program on sim_device: the Linux build's file, the Windows build's registry.
settings() { # kind [blocks directory]
    if [ "$1" = linux ]; then
        config=$(mktemp -d "$work/config.XXXXXX")
        mkdir -p "$config/Sandvale"
        printf '[General]\nComPort=1\nFirstProjector=1\nLastProjector=2\nPortDevice1=%s\nBlockDirVersion3=%s\n' \
            "$sim_device" "${2:-}" >"$config/Sandvale/Quorvane.conf"
    else
        local key='HKLM\Software\Sandvale\Quorvane'
        wine_for 60 reg delete "$key" /f >/dev/null 2>&1 || true
        wine_for 60 reg add 'HKLM\Software\Wine\Ports' /v COM1 /d "$sim_device" /f >/dev/null
        wine_for 60 reg add "$key" /v ComPort /t REG_DWORD /d 1 /f >/dev/null
        wine_for 60 reg add "$key" /v FirstProjector /t REG_DWORD /d 1 /f >/dev/null
        wine_for 60 reg add "$key" /v LastProjector /t REG_DWORD /d 2 /f >/dev/null
        [ -z "${2:-}" ] ||
            wine_for 60 reg add "$key" /v BlockDirVersion3 /d "$(windows_path "$2")" /f >/dev/null
        wine_settle
    fi
}

launch() { # kind [arguments]
    local kind=$1
    shift
    if [ "$kind" = linux ]; then
        XDG_CONFIG_HOME=$config build/app/quorvane "$@" >"$work/linux.log" 2>&1 &
    else
        # The lock of a Windows program ended by kill may outlive it (its process id is soon
        # another's under Wine): the next start would take it for a program still running.
        find "$WINEPREFIX/drive_c/users" -name 'quorvane-*.lock' -delete
        WINEPATH=$winepath wine build-windows/quorvane.exe "$@" >"$work/wine.log" 2>&1 &
    fi
    pid=$!
    wine_session_pids+=($pid)
}

# The milliseconds from each answer the simulator sent to the first bytes of the next frame.
answer_to_next_frame() { # kind
    awk '$3 == "sent" { sent = $1; next }
         $3 == "received" && sent { printf "%.1f\n", ($1 - sent) * 1000; sent = 0 }' \
        "$work/$1.traffic"
}

declare -A setup_time latency_median latency_90 answers
for kind in linux wine; do
    start_sim "$kind"
    settings "$kind" "$work/set31"
    started=$(date +%s%N)
    launch "$kind" /V3
    wait "$pid" || fail "$kind: /V3 ended with status $?: $(cat "$work/$kind.log")"
    setup_time[$kind]=$((($(date +%s%N) - started) / 1000000))
    kill "$sim_pid"
    wait "$sim_pid" 2>/dev/null || true
    [ "$kind" = linux ] || wine_settle
    latency_median[$kind]=$(answer_to_next_frame "$kind" | median)
    latency_90[$kind]=$(answer_to_next_frame "$kind" | percentile90)
    answers[$kind]=$(answer_to_next_frame "$kind" | wc -l)
done

# One line per thread of the processes: its id, nanoseconds on a CPU and voluntary switches.
thread_counts() { # pids...
    local process task cpu switches
    for process in "$@"; do
        for task in "/proc/$process"/task/*; do
            read -r cpu _ <"$task/schedstat" 2>/dev/null || continue
            switches=$(awk '/^voluntary_ctxt_switches/ { print $2 }' "$task/status" 2>/dev/null) ||
                continue
            echo "$process/${task##*/} $cpu $switches"
        done
    done
}
# What the threads used between the first look and the last: "milliseconds wake-ups".
idle_use() { # file of the first look, file of every later look
    awk 'FNR == NR { cpu0[$1] = $2; sw0[$1] = $3; next } { cpu[$1] = $2; sw[$1] = $3 }
         END { for (t in cpu) { c += cpu[t] - cpu0[t]; w += sw[t] - sw0[t] }; printf "%.1f %d\n", c / 1e6, w }' \
        "$1" "$2"
}
# Wine's own processes of this session: wineserver and the programs it started for the prefix.
wine_processes() {
    local process
    for process in /proc/[0-9]*; do
        [ "${process#/proc/}" != "$pid" ] || continue
        grep -qz "^WINEPREFIX=$WINEPREFIX\$" "$process/environ" 2>/dev/null && echo "${process#/proc/}"
    done
}

declare -A idle_cpu idle_wakeups
for kind in linux wine wine-closed; do
    start_sim "$kind"
    settings "$kind"
    launch "$kind"
    window=
    for _ in $(seq 600); do
        window=$(xdotool search --onlyvisible --name '^Quorvane 708' 2>/dev/null | head -n 1) && [ -n "$window" ] && break
        sleep 0.1
    done
    [ -n "$window" ] || fail "$kind: no main window: $(cat "$work/$kind.log")"
    sleep 2
    if [ "$kind" != wine-closed ]; then
        # The "RCU" tab, then its "Adjust" key: the first frame opens the port.
        xdotool mousemove --window "$window" 141 30 click 1
        sleep 0.5
        xdotool mousemove --window "$window" 186 139 click 1
        for _ in $(seq 50); do
            grep -q '^[0-9.]* quorvane-sim: received' "$work/$kind.traffic" && break
            sleep 0.1
        done
        grep -q '^[0-9.]* quorvane-sim: received' "$work/$kind.traffic" ||
            fail "$kind: the click on Adjust sent nothing"
    fi
    sleep 2
    processes=("$pid")
    [ "$kind" != wine ] || mapfile -t -O 1 processes < <(wine_processes)
    thread_counts "$pid" >"$work/$kind.idle0"
    [ "$kind" != wine ] || thread_counts "${processes[@]:1}" >"$work/$kind.wine0"
    for _ in $(seq "$idle_seconds"); do
        sleep 1
        thread_counts "$pid" >>"$work/$kind.idle"
        [ "$kind" != wine ] || thread_counts "${processes[@]:1}" >>"$work/$kind.wine"
    done
    read -r idle_cpu[$kind] idle_wakeups[$kind] < <(idle_use "$work/$kind.idle0" "$work/$kind.idle")
    [ "$kind" != wine ] ||
        read -r idle_cpu[winesession] idle_wakeups[winesession] < <(idle_use "$work/$kind.wine0" "$work/$kind.wine")
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    kill "$sim_pid"
    wait "$sim_pid" 2>/dev/null || true
    [ "$kind" = linux ] || wine_settle
done

row() { printf '| %s | %s | %s |\n' "$@"; }
per_minute() { awk -v n="$1" -v s="$idle_seconds" 'BEGIN { printf "%.1f", n * 60 / s }'; }
row "" "Linux build" "Windows build under Wine"
row --- --- ---
row "/V3, two projectors" "$((setup_time[linux] / 1000)).$(((setup_time[linux] % 1000) / 100)) s" \
    "$((setup_time[wine] / 1000)).$(((setup_time[wine] % 1000) / 100)) s"
row "answer to next frame, median (${answers[linux]} / ${answers[wine]} answers)" \
    "${latency_median[linux]} ms" "${latency_median[wine]} ms"
row "answer to next frame, 90 %" "${latency_90[linux]} ms" "${latency_90[wine]} ms"
row "idle with the port open: CPU per minute" "$(per_minute "${idle_cpu[linux]}") ms" \
    "$(per_minute "${idle_cpu[wine]}") ms"
row "idle with the port open: wake-ups per minute" "$(per_minute "${idle_wakeups[linux]}")" \
    "$(per_minute "${idle_wakeups[wine]}")"
row "idle with the port closed: CPU per minute" "-" "$(per_minute "${idle_cpu[wine-closed]}") ms"
row "idle with the port closed: wake-ups per minute" "-" "$(per_minute "${idle_wakeups[wine-closed]}")"
row "idle, port open: Wine's own processes, CPU per minute" "-" \
    "$(per_minute "${idle_cpu[winesession]}") ms"
row "idle, port open: Wine's own processes, wake-ups per minute" "-" \
    "$(per_minute "${idle_wakeups[winesession]}")"
