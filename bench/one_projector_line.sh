# Sourced by the benchmarks that run the programs on one simulated projector:
#   - a work folder, removed at the end with the processes in bench_pids stopped;
#   - start_line SIMULATOR [OPTIONS...]: quorvane-sim of projector 1 on a pseudo-terminal, with
#     OPTIONS besides, as port COM1 of Quorvane's settings with the range 1..1; the programs'
#     settings, logs and lock live in the work folder. More settings lines may be appended to
#     "$settings_file".
work=$(mktemp -d)
bench_pids=()
cleanup() {
    for pid in "${bench_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

settings_file=$work/config/Sandvale/Quorvane.conf
start_line() {
    local simulator=$1
    shift
    mkdir -p "$work/config/Sandvale" "$work/data"
    coproc SIM { exec "$simulator" --first 1 --last 1 --link "$work/line" "$@"; }
    bench_pids+=("$SIM_PID")
    read -r -t 10 _ <&"${SIM[0]}" || { echo "the simulator did not start" >&2; exit 1; }
    cat >"$settings_file" <<SETTINGS
[General]
ComPort=1
PortDevice1="$work/line"
FirstProjector=1
LastProjector=1
SETTINGS
    export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work
}
