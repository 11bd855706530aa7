#!/usr/bin/env bash
# Quorvane beside CuteCom (Debian's Qt serial terminal) and beside the floor for a Qt program that
# ticks every 50 ms (bench_idle_floor: an empty window and a no-op timer), in the same run on the
# same machine, all on one Xvfb display; the two terminals each have their serial port on a
# pseudo-terminal of quorvane-sim:
#   - time from start to the window shown (mapped and viewable), median of the runs;
#   - memory (RSS) two seconds after the window is shown, median of the runs;
#   - CPU used over 60 s idle with the port open (all three idle at the same time), the wake-ups in
#     that time (voluntary context switches of all threads), and RSS at the end of it;
#   - whether the window has mapped the network faces' library or the Qt modules that only it
#     links (QtHttpServer, QtWebSockets), at the end of the idle time.
# With BEFORE, the window of another build (an earlier revision's) runs in the same runs as a
# column of its own beside this build's: before and after, side by side, on the same simulator.
#
#   bench/desktop_figures.sh [build directory] [runs]         (defaults: build 7)
#   IDLE_SECONDS=n bench/desktop_figures.sh ...                (default 60)
#   BEFORE=other-build bench/desktop_figures.sh ...            (its app/quorvane beside this one's)
#
# For the bench only, not for CI: apt-get install cutecom xdotool xvfb
set -euo pipefail

build=$(readlink -f "${1:-build}")
runs=${2:-7}
idle_seconds=${IDLE_SECONDS:-60}
before=${BEFORE:+$(readlink -f "$BEFORE")}
if [ -n "$before" ] && [ ! -x "$before/app/quorvane" ]; then
    echo "no window program at $before/app/quorvane" >&2
    exit 2
fi
for tool in cutecom xdotool Xvfb; do
    command -v "$tool" >/dev/null || { echo "missing $tool: apt-get install cutecom xdotool xvfb" >&2; exit 2; }
done

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# A display of its own, away from the low numbers that desktops and xvfb-run take.
display=140
while [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp 2>/dev/null &
xvfb_pid=$!
pids+=($xvfb_pid)
export DISPLAY=:$display
until xdotool getmouselocation >/dev/null 2>&1; do sleep 0.05; done

now_ms() { echo $(($(date +%s%N) / 1000000)); }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
rss_kb() { awk '/^VmRSS/ { print $2 }' "/proc/$1/status"; }
# One line per thread of a process: its id, its nanoseconds on a CPU (the scheduler's own account,
# exact even for a program that wakes briefly in step with the clock tick, which /proc/<pid>/stat's
# sampled times overstate) and its voluntary context switches (the times it went to sleep waiting
# for something: each one is a wake-up).
thread_counts() {
    local task cpu switches
    for task in "/proc/$1"/task/*; do
        read -r cpu _ <"$task/schedstat" 2>/dev/null || continue
        switches=$(awk '/^voluntary_ctxt_switches/ { print $2 }' "$task/status" 2>/dev/null) || continue
        echo "${task##*/} $cpu $switches"
    done
}

# Starts a simulator (projectors 1..6); sets sim_pid and sim_device, its pseudo-terminal.
start_sim() {
    local out=$work/sim.$RANDOM
    "$build/sim/quorvane-sim" --first 1 --last 6 >"$out" &
    sim_pid=$!
    pids+=($sim_pid)
    until [ -s "$out" ]; do
        kill -0 "$sim_pid" 2>/dev/null || { echo "quorvane-sim ended before its ready line" >&2; exit 1; }
        sleep 0.01
    done
    sim_device=$(head -n 1 "$out")
}

# Starts a program on a fresh simulator, with settings of its own; sets pid and device.
launch() { # quorvane|before|cutecom|floor
    start_sim
    device=$sim_device
    local config=$work/config.$RANDOM
    if [ "$1" = quorvane ] || [ "$1" = before ]; then
        local program=$build/app/quorvane
        [ "$1" = quorvane ] || program=$before/app/quorvane
        mkdir -p "$config/Sandvale"
        printf '[General]\nComPort=1\nPortDevice1="%s"\n' "$device" >"$config/Sandvale/Quorvane.conf"
        XDG_CONFIG_HOME=$config "$program" >"$work/$1.log" 2>&1 &
    elif [ "$1" = floor ]; then
        "$build/bench/bench_idle_floor" >"$work/floor.log" 2>&1 &
    else
        mkdir -p "$config/CuteCom"
        printf '[sessions]\n1\\BaudRate=9600\n1\\DataBits=8\n1\\Device=%s\n1\\FlowControl=0\n1\\OpenMode=3\n1\\Parity=0\n1\\StopBits=1\n1\\name=Default\nsize=1\n' \
            "$device" >"$config/CuteCom/CuteCom5.conf"
        XDG_CONFIG_HOME=$config cutecom >"$work/cutecom.log" 2>&1 &
    fi
    pid=$!
    pids+=($pid)
}

# The shown windows of the program launched last (two windows of Quorvane, before and after, idle
# side by side: each program's own by its process).
shown_windows() { # quorvane|before|cutecom|floor
    xdotool search --all --onlyvisible --pid "$pid" --name "$(window_name "$1")" 2>/dev/null
}

window_name() {
    case $1 in
    quorvane | before) echo '^Quorvane 708' ;;
    cutecom) echo '^CuteCom' ;;
    floor) echo '^Idle floor' ;;
    esac
}

# Waits until the window of the program just launched is shown.
wait_shown() { # quorvane|before|cutecom|floor
    until shown_windows "$1" >/dev/null; do
        kill -0 "$xvfb_pid" 2>/dev/null || { echo "the display $DISPLAY went away" >&2; exit 1; }
        if ! kill -0 "$pid" 2>/dev/null; then
            echo "$1 ended before its window was shown:" >&2
            cat "$work/$1.log" >&2
            exit 1
        fi
        sleep 0.05
    done
}

# One X client watches the display and prints a line "MapNotify event, ..." for every window
# mapped on it (rather than a new client asking many times a second, which the server refuses
# after a while).
coproc XEV { exec stdbuf -oL xev -root -event substructure; }
pids+=($XEV_PID)

# Starts the program and sets elapsed to the milliseconds until its window is mapped.
start_timed() { # quorvane|before|cutecom|floor
    local start line
    while read -r -t 0.2 -u "${XEV[0]}" line; do :; done # what the last run left
    start=$(now_ms)
    launch "$1"
    while read -r -t 30 -u "${XEV[0]}" line; do
        case $line in MapNotify*) break ;; esac
    done
    elapsed=$(($(now_ms) - start))
    wait_shown "$1" # the window mapped was the program's
}

# Makes the program open its port: Quorvane opens it with the first frame, so click "Adjust" on
# the "RCU" page (tab at 141,30 and key at 186,139 of its window); CuteCom has "Open" (Alt+O).
open_port() { # quorvane|before|cutecom pid device
    local window tries
    window=$(shown_windows "$1" | head -n 1)
    for tries in 1 2 3; do
        xdotool windowraise "$window"
        if [ "$1" != cutecom ]; then
            xdotool mousemove --window "$window" 141 30 click 1
            sleep 0.5
            xdotool mousemove --window "$window" 186 139 click 1
        else
            xdotool windowfocus "$window" key alt+o
        fi
        sleep 1
        if ls -l "/proc/$2/fd" | grep -q " $3\$"; then return 0; fi
    done
    echo "$1 did not open $3" >&2
    exit 1
}

stop() { kill "$1"; wait "$1" 2>/dev/null || true; }

programs=(quorvane cutecom floor)
[ -z "$before" ] || programs=(before "${programs[@]}")
declare -A startup rss
# One run of each to warm the caches, then the measured runs, in turn.
for run in $(seq 0 "$runs"); do
    for program in "${programs[@]}"; do
        start_timed "$program"
        sleep 2
        kb=$(rss_kb "$pid")
        stop "$pid"
        stop "$sim_pid"
        if [ "$run" -gt 0 ]; then
            startup[$program]+="$elapsed "
            rss[$program]+="$kb "
        fi
    done
done

# All of them idle at the same time, the terminals with their port open.
declare -A program_pid
for program in "${programs[@]}"; do
    launch "$program"
    wait_shown "$program"
    sleep 1
    [ "$program" = floor ] || open_port "$program" "$pid" "$device"
    program_pid[$program]=$pid
done
sleep 2
for program in "${programs[@]}"; do thread_counts "${program_pid[$program]}" >"$work/idle-start.$program"; done
# Looked at every second, so that a thread that ends meanwhile (Qt lets an idle pool thread go
# after 30 s) still counts with what it used until then.
for second in $(seq "$idle_seconds"); do
    sleep 1
    for program in "${programs[@]}"; do thread_counts "${program_pid[$program]}" >>"$work/idle.$program"; done
done

median_of() { tr ' ' '\n' <<<"$1" | grep . | median; }
# What the program's threads used over the idle time: for each thread, its last look minus its
# first (a thread started meanwhile from zero). Prints "nanoseconds wake-ups".
idle_use() { # program
    awk 'FNR == NR { cpu0[$1] = $2; sw0[$1] = $3; next } { cpu[$1] = $2; sw[$1] = $3 }
         END { for (t in cpu) { c += cpu[t] - cpu0[t]; w += sw[t] - sw0[t] }; printf "%d %d", c, w }' \
        "$work/idle-start.$1" "$work/idle.$1"
}
cpu_share() { # program: per cent of one core over the idle time
    idle_use "$1" | awk -v s="$idle_seconds" '{ printf "%.2f %%", 100 * $1 / 1e9 / s }'
}
cpu_ms() { # program: milliseconds of CPU over the idle time
    idle_use "$1" | awk '{ printf "%.1f ms", $1 / 1e6 }'
}
wakeup_rate() { # program: wake-ups per second over the idle time
    idle_use "$1" | awk -v s="$idle_seconds" '{ printf "%.2f /s (%d)", $2 / s, $2 }'
}
# The network faces' library and the Qt modules that only it links, as mapped by a process.
faces_mapped() { # pid
    local mapped
    mapped=$(grep -oE 'quorvane-remote[^/]*\.so|libQt6(HttpServer|WebSockets)\.so' "/proc/$1/maps" |
        sed 's/\.so.*//' | sort -u | paste -sd ' ' -) || true
    echo "${mapped:-none}"
}
declare -A heading=(
    [before]="Quorvane before (${BEFORE:-})" [quorvane]=Quorvane [cutecom]=CuteCom
    [floor]="empty Qt window, 50 ms timer"
)
row() { # label, then one cell per program
    local label=$1 cell
    shift
    printf '| %s |' "$label"
    for cell in "$@"; do printf ' %s |' "$cell"; done
    printf '\n'
}
# each FUNCTION LABEL: the row LABEL, with FUNCTION's figure for each program.
each() {
    local program cells=()
    for program in "${programs[@]}"; do cells+=("$("$1" "$program")"); done
    row "$2" "${cells[@]}"
}
startup_cell() { echo "$(median_of "${startup[$1]}") ms"; }
mib() { awk -v kb="$1" 'BEGIN { printf "%.1f MiB", kb / 1024 }'; }
rss_cell() { mib "$(median_of "${rss[$1]}")"; }
idle_rss_cell() { mib "$(rss_kb "${program_pid[$1]}")"; }
faces_cell() { faces_mapped "${program_pid[$1]}"; }
headings=()
rules=()
for program in "${programs[@]}"; do
    headings+=("${heading[$program]}")
    rules+=(---)
done
row "" "${headings[@]}"
row --- "${rules[@]}"
each startup_cell "start to window shown, median of $runs"
each rss_cell "RSS 2 s after start, median of $runs"
each cpu_share "CPU over $idle_seconds s idle (port open)"
each cpu_ms "CPU time in those $idle_seconds s"
each wakeup_rate "wake-ups in those $idle_seconds s (voluntary context switches)"
each idle_rss_cell "RSS after $idle_seconds s idle (port open)"
each faces_cell "network faces' libraries mapped after $idle_seconds s idle"
echo
for program in "${programs[@]}"; do
    echo "$program: start-up runs (ms) ${startup[$program]}; RSS runs (KiB) ${rss[$program]}"
done
