#!/usr/bin/env bash
# The Windows build, checked under Wine on this Linux machine:
#   1. builds quorvane.exe, the test programs and the installer (tools/build-windows.sh), and
#      quorvane-sim and quorvane-loopback in the Linux build;
#   2. runs the unit tests under Wine, in a fresh Wine prefix, on an X server of their own (Xvfb),
#      two at a time where they do not share the registry's settings; the serial port's test
#      gets a loopback line (quorvane-loopback on a pseudo-terminal);
#   3. installs the installer silently (/S) into that prefix: the installed folder, not the build
#      tree, is what runs next, so a DLL missing from it fails the check;
#   4. end to end: quorvane-sim serves projectors 1 and 2 on a pseudo-terminal, COM1 is mapped
#      to it in Wine's registry, the settings are put in HKLM\Software\Sandvale\Quorvane with
#      `wine reg add`, and the installed quorvane.exe runs the unattended fast setup /V3. It must
#      exit with 0, every block of the 3.1 set must then be in the simulator, and the registry
#      key must hold all five settings.
# Every wait is bounded: a Wine that hangs fails the check instead of holding it up. The time of
# each part is printed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

started=$SECONDS
last=$SECONDS
timings=()
part_done() {
    timings+=("$(printf '%-40s %4d s' "$1" $((SECONDS - last)))")
    last=$SECONDS
}
fail() {
    echo "check-windows.sh: $*" >&2
    exit 1
}

tools/build-windows.sh
part_done "Windows build and installer"
tools/build.sh quorvane-sim quorvane-loopback >/dev/null
part_done "quorvane-sim, quorvane-loopback (Linux)"

source tools/wine-session.sh
part_done "Wine prefix"

# The unit tests run from the build tree; Wine finds Qt's and the compiler's DLLs on WINEPATH.
winepath=$(build_tree_winepath)
build/tests/support/quorvane-loopback "$work/loopback" >"$work/loopback.out" &
wine_session_pids+=($!)
for _ in $(seq 100); do
    [ -s "$work/loopback.out" ] && break
    sleep 0.1
done
[ -s "$work/loopback.out" ] || fail "quorvane-loopback did not start"
export QUORVANE_LOOPBACK_LINE
QUORVANE_LOOPBACK_LINE=$(windows_path "$work/loopback")
# The first Wine program of a session starts Wine's own services, and they keep its output open:
# had a test started them, CTest would wait for that test's output to end as long as the session
# lasts. They start here instead, on no output, and the server stays 10 s after the last program.
wineserver -p10
wine_for 60 cmd /c exit </dev/null >/dev/null 2>&1 || fail "Wine's services did not start"
if ! WINEPATH=$winepath ctest --test-dir build-windows --timeout 180 -j2; then
    # A Qt test's output does not come through Wine: run each failed test again into a file.
    while IFS=: read -r _ name; do
        log=$work/$name.txt
        WINEPATH=$winepath wine_for 180 "build-windows/$name.exe" -o "$(windows_path "$log"),txt" || true
        cat "$log" >&2 || true
    done <build-windows/Testing/Temporary/LastTestsFailed.log
    fail "unit tests under Wine failed"
fi
wine_settle
part_done "unit tests under Wine"

installer=$(ls build-windows/Quorvane-*-win64.exe)
wine_for 180 "$installer" /S || fail "the installer failed"
wine_settle
installed="$WINEPREFIX/drive_c/Program Files/Quorvane"
start_menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Quorvane 708"
for file in "$installed/quorvane.exe" "$installed/Uninstall.exe" \
    "$installed/platforms/qwindows.dll" "$installed/styles/qwindowsvistastyle.dll" \
    "$start_menu/Quorvane.lnk" "$start_menu/Quorvane fast setup 3.1.lnk"; do
    [ -e "$file" ] || fail "the installer did not install ${file#"$WINEPREFIX/"}"
done
part_done "silent install"

# The line: projectors 1 and 2, keeping every block written to them.
mkdir "$work/sim-blocks"
build/sim/quorvane-sim --first 1 --last 2 --blocks "$work/sim-blocks" >"$work/sim.out" \
    2>"$work/sim.err" &
wine_session_pids+=($!)
for _ in $(seq 100); do
    [ -s "$work/sim.out" ] && break
    sleep 0.1
done
device=$(head -n 1 "$work/sim.out")
[ -n "$device" ] || fail "quorvane-sim did not start: $(cat "$work/sim.err")"

# The 3.1 set: a block for each projector and source that differs from the simulator's own.
tools/make-block-set.sh "$work/set31" 1 2

# "BlockDirVersion2" is left out: the program writes it back, empty, when it ends.
reg_add() { wine_for 60 reg add "$@" /f >/dev/null || fail "reg add $*"; }
key='HKLM\Software\Sandvale\Quorvane'
reg_add 'HKLM\Software\Wine\Ports' /v COM1 /d "$device"
reg_add "$key" /v ComPort /t REG_DWORD /d 1
reg_add "$key" /v FirstProjector /t REG_DWORD /d 1
reg_add "$key" /v LastProjector /t REG_DWORD /d 2
reg_add "$key" /v BlockDirVersion3 /d "$(windows_path "$work/set31")"
wine_settle

run_start=$SECONDS
status=0
wine_for 300 'C:\Program Files\Quorvane\quorvane.exe' /V3 || status=$?
run_time=$((SECONDS - run_start))
[ "$status" -eq 0 ] || fail "quorvane.exe /V3 ended with status $status"
for p in 1 2; do
    for s in 3 93; do
        name=Projector${p}_Source${s}.txt
        cmp -s "$work/set31/$name" "$work/sim-blocks/$name" ||
            fail "projector $p, source $s: the simulator does not hold the block of the set"
    done
done
settings=$(wine_for 60 reg query "$key" | tr -d '\r') || fail "reg query $key failed"
for value in ComPort FirstProjector LastProjector BlockDirVersion2 BlockDirVersion3; do
    grep -Eq "^ +$value +REG_" <<<"$settings" || fail "$key lacks $value after the run"
done
part_done "end to end (/V3: ${run_time} s)"

printf 'check-windows.sh: passed in %d s\n' $((SECONDS - started))
printf '  %s\n' "${timings[@]}"
