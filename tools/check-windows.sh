#!/usr/bin/env bash
# The Windows build, checked under Wine on this Linux machine:
#   1. builds quorvane.exe, the test programs and the installer (tools/build-windows.sh), and
#      quorvane-sim and quorvane-loopback in the Linux build;
#   2. runs the unit tests under Wine, in a fresh Wine prefix, on an X server of their own (Xvfb),
#      two at a time where they do not share the registry's settings; the serial port's test
#      gets a loopback line (quorvane-loopback on a pseudo-terminal);
#   3. installs the installer silently (/S) into that prefix: the installed folder, not the build
#      tree, is what runs next, so a DLL missing from it fails the check; the installed program
#      answers --version and --help on its standard output, also from a copy of the folder
#      whose name the code page cannot hold (C:\Программы\Quorvane);
#   4. end to end: quorvane-sim serves projectors 1 and 2 on a pseudo-terminal and on a TCP port,
#      COM1 is mapped to the pseudo-terminal in Wine's registry, the settings are put in
#      HKLM\Software\Sandvale\Quorvane with `wine reg add`, and the installed quorvane.exe runs
#      the unattended fast setup /V3. It must exit with 0 and say so in its closing line, every
#      block of the 3.1 set must then be in the simulator, and the registry key must hold all
#      five settings; then the installed quorvanectl.exe reads the projectors' sources on the same
#      line and says so in JSON on its standard output, with exit status 0, and Ctrl-C in its
#      console stops its scan of the network line in order, with exit status 1;
#   4a. the remote server under Wine, asked from Linux: quorvanectl.exe serve --listen on a
#      loopback port, with the access code in a code file, answers curl's GET /api/v1/status
#      with the code (200) and without it (401), and POST /api/v1/key presses Enter on projector
#      1 of the line (200, the result "done");
#   5. installing again, then into another folder (/D=), keeps the settings and leaves nothing of
#      the earlier folder; the uninstall entry's values have the types Windows reads; a silent
#      install over a running quorvane.exe fails with exit status 2 and changes nothing; the task
#      that starts quorvanectl.exe serve at log-on is there only once asked for (/SERVE), names
#      the program of the folder, blanks and all, and is kept by the next installation;
#   6. end to end over the network: the program, installed in the other folder, runs /V3 with a
#      second set through port tcp://127.0.0.1:<port> of the simulator;
#   7. the uninstaller removes the folder and the task and keeps the settings.
# Every wait is bounded: a Wine that hangs fails the check instead of holding it up. The time of
# each part is printed at the end.
set -eEuo pipefail
# A command that fails without a word of its own is named, with its line, before the script ends.
trap 'echo "check-windows.sh: line $LINENO: \"$BASH_COMMAND\" failed with status $?" >&2' ERR
cd "$(dirname "$0")/.."

started=$SECONDS
last=$SECONDS
timings=()
part_done() {
    timings+=("$(printf '%-40s %4d s' "$1" $((SECONDS - last)))")
    last=$SECONDS
}
fail() {
    wine_session_failure="check-windows.sh: $*"
    echo "$wine_session_failure" >&2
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
# lasts. They start here instead, on no output, and the server stays 10 s after the last program
# (the list of objects it prints when it is killed goes to a file).
wineserver -p10 2>"$work/wineserver.err"
wine_for 60 cmd /c exit </dev/null >/dev/null 2>&1 || fail "Wine's services did not start"
# Each test's output of an earlier check must not pass for this one's.
find build-windows/tests -name 'test_*.log' -delete
if ! WINEPATH=$winepath ctest --test-dir build-windows --timeout 180 -j2; then
    # A Qt test's output does not come through Wine: each run wrote it into a file of its own.
    while IFS=: read -r _ name; do
        echo "--- $name under Wine:" >&2
        find build-windows/tests -name "$name.log" -exec cat {} + >&2 || true
    done <build-windows/Testing/Temporary/LastTestsFailed.log
    fail "unit tests under Wine failed"
fi
wine_settle
part_done "unit tests under Wine"

installer=$(ls build-windows/Quorvane-*-win64.exe)
# The installer shows no licence page: the program has no licence to agree to.
! grep -q MUI_PAGE_LICENSE build-windows/_CPack_Packages/win64/NSIS/project.nsi ||
    fail "the installer shows a licence page"
wine_for 180 "$installer" /S || fail "the installer failed"
wine_settle
installed="$WINEPREFIX/drive_c/Program Files/Quorvane"
start_menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Quorvane 708"
for file in "$installed/quorvane.exe" "$installed/quorvanectl.exe" "$installed/Uninstall.exe" \
    "$installed/Qt6Network.dll" "$installed/Qt6HttpServer.dll" "$installed/Qt6WebSockets.dll" \
    "$installed/quorvane-remote.dll" \
    "$installed/platforms/qwindows.dll" "$installed/styles/qwindowsvistastyle.dll" \
    "$start_menu/Quorvane.lnk" "$start_menu/Quorvane fast setup 3.1.lnk"; do
    [ -e "$file" ] || fail "the installer did not install ${file#"$WINEPREFIX/"}"
done
# What a script that runs the program reads on its standard output.
program='C:\Program Files\Quorvane\quorvane.exe'
version=$(wine_for 60 "$program" --version | tr -d '\r') || fail "quorvane.exe --version failed"
[ "$version" = "Quorvane 708 $(sed -n 's/^project(Quorvane VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)" ] ||
    fail "quorvane.exe --version printed \"$version\""
help=$(wine_for 60 "$program" --help | tr -d '\r') || fail "quorvane.exe --help failed"
grep -q -- '/V3' <<<"$help" && grep -q -- '-platform NAME .*windows' <<<"$help" ||
    fail "quorvane.exe --help lacks the switches or the Windows window system: $help"
! grep -q -- '-display\|xcb' <<<"$help" || fail "quorvane.exe --help offers X11 options: $help"
ctl='C:\Program Files\Quorvane\quorvanectl.exe'
ctl_version=$(wine_for 60 "$ctl" --version | tr -d '\r') || fail "quorvanectl.exe --version failed"
[ "$ctl_version" = "$version" ] || fail "quorvanectl.exe --version printed \"$ctl_version\""
# Installed in a folder whose name the system's code page cannot hold, the programs still read
# their own version.
cyrillic="$WINEPREFIX/drive_c/Программы/Quorvane"
mkdir -p "$cyrillic"
cp -r "$installed/." "$cyrillic"
for exe in quorvane quorvanectl; do
    cyrillic_version=$(wine_for 60 "C:\\Программы\\Quorvane\\$exe.exe" --version | tr -d '\r') ||
        fail "$exe.exe --version failed in C:\\Программы\\Quorvane"
    [ "$cyrillic_version" = "$version" ] ||
        fail "$exe.exe in C:\\Программы\\Quorvane printed \"$cyrillic_version\""
done
rm -r "$WINEPREFIX/drive_c/Программы"
# The task that serves the line at log-on is not made unless asked for.
task="$WINEPREFIX/drive_c/windows/system32/tasks/Quorvane serve"
[ ! -e "$task" ] && [ ! -e "$installed/quorvane-serve.xml" ] ||
    fail "the installer made the task \"Quorvane serve\" unasked"
part_done "silent install"

# simulator NAME LINES OPTIONS...: a line of projectors 1 and 2 that keeps every block written
# to it in $work/NAME-blocks, started when LINES lines of its output are in $work/NAME.out (its
# device, and its network address).
simulator() {
    local name=$1 lines=$2
    shift 2
    mkdir "$work/$name-blocks"
    build/sim/quorvane-sim --first 1 --last 2 --blocks "$work/$name-blocks" "$@" \
        >"$work/$name.out" 2>"$work/$name.err" &
    wine_session_pids+=($!)
    for _ in $(seq 100); do
        [ "$(wc -l <"$work/$name.out")" -ge "$lines" ] && break
        sleep 0.1
    done
    [ "$(wc -l <"$work/$name.out")" -ge "$lines" ] ||
        fail "quorvane-sim did not start: $(cat "$work/$name.err")"
}
# A line on a pseudo-terminal, for COM1, and one on a TCP port. (The simulator's TCP port takes
# the place of a program on its pseudo-terminal: a line serves one or the other.)
simulator serial 1
simulator network 2 --tcp 0
device=$(sed -n 1p "$work/serial.out")
address=$(sed -n 2p "$work/network.out")

# block_set DIR SEED PROJECTORS...: a 3.1 set, a block for each projector and source, that
# differs from the simulator's own blocks and from the set of another seed.
block_set() {
    local dir=$1 seed=$2 p
    shift 2
    for p in "$@"; do
        tools/make-block-set.sh "$dir" "$p" "$p" "$seed"
    done
}
# in_simulator DIR NAME: every block of the set in DIR is in the simulator NAME.
in_simulator() {
    local block
    for block in "$1"/*.txt; do
        cmp -s "$block" "$work/$2-blocks/${block##*/}" ||
            fail "${block##*/}: simulator $2 does not hold the block of the set $1"
    done
}
# fast_setup PROGRAM: runs PROGRAM /V3 to its end, which must be a success, told in its closing
# line.
fast_setup() {
    local status=0 run_start=$SECONDS
    wine_for 300 "$1" /V3 >"$work/closing.txt" || status=$?
    run_time=$((SECONDS - run_start))
    [ "$status" -eq 0 ] || fail "$1 /V3 ended with status $status"
    grep -q '^quorvane: fast setup 3.1 finished' "$work/closing.txt" ||
        fail "$1 /V3 printed no closing line: $(cat "$work/closing.txt")"
}

# "BlockDirVersion2" is left out: the program writes it back, empty, when it ends.
reg_add() { wine_for 60 reg add "$@" /f >/dev/null || fail "reg add $*"; }
key='HKLM\Software\Sandvale\Quorvane'
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvane'
# settings: the program's settings as `reg query` lists them.
settings() { wine_for 60 reg query "$key" | tr -d '\r' | grep -E '^ +[A-Za-z0-9]+ +REG_' | sort; }
block_set "$work/set31" 0 1 2
reg_add 'HKLM\Software\Wine\Ports' /v COM1 /d "$device"
reg_add "$key" /v ComPort /t REG_DWORD /d 1
reg_add "$key" /v FirstProjector /t REG_DWORD /d 1
reg_add "$key" /v LastProjector /t REG_DWORD /d 2
reg_add "$key" /v BlockDirVersion3 /d "$(windows_path "$work/set31")"
wine_settle

fast_setup "$program"
in_simulator "$work/set31" serial
kept=$(settings) || fail "reg query $key failed after the run"
for value in ComPort FirstProjector LastProjector BlockDirVersion2 BlockDirVersion3; do
    grep -Eq "^ +$value +REG_" <<<"$kept" || fail "$key lacks $value after the run"
done
part_done "end to end (/V3: ${run_time} s)"

# The console program on the same line, where the fast setup left every projector on source 3:
# one JSON object per projector on its standard output.
ctl_status=0
wine_for 120 "$ctl" --json source all >"$work/ctl.txt" || ctl_status=$?
[ "$ctl_status" -eq 0 ] ||
    fail "quorvanectl.exe source all ended with status $ctl_status: $(cat "$work/ctl.txt")"
for p in 1 2; do
    tr -d '\r' <"$work/ctl.txt" |
        grep -qx "{\"command\":\"source\",\"projector\":$p,\"result\":\"done\",\"source\":3}" ||
        fail "quorvanectl.exe source all did not tell projector $p: $(cat "$work/ctl.txt")"
done
part_done "end to end, quorvanectl.exe"

# quorvanectl.exe serve holds the line; a second quorvanectl.exe hands its request to it, through
# the owner's named pipe, and prints what the run of its own printed; status names the owner.
timeout -k 10 120 wine "$ctl" serve >"$work/serve.txt" 2>&1 &
serve_pid=$!
for _ in $(seq 300); do
    grep -q 'serving the line' "$work/serve.txt" && break
    sleep 0.1
done
grep -q 'serving the line' "$work/serve.txt" || fail "quorvanectl.exe serve did not serve: $(cat "$work/serve.txt")"
served_status=0
wine_for 120 "$ctl" --json source all >"$work/served.txt" || served_status=$?
[ "$served_status" -eq 0 ] && cmp -s "$work/ctl.txt" "$work/served.txt" ||
    fail "quorvanectl.exe source all through serve ended with status $served_status: $(cat "$work/served.txt")"
wine_for 60 "$ctl" status >"$work/status.txt" || fail "quorvanectl.exe status failed: $(cat "$work/status.txt")"
grep -q 'quorvanectl serve (process' "$work/status.txt" ||
    fail "quorvanectl.exe status did not name the owner: $(cat "$work/status.txt")"
kill "$serve_pid" 2>/dev/null || true
wait "$serve_pid" 2>/dev/null || true
wine_settle
part_done "quorvanectl.exe through quorvanectl.exe serve"

# The remote server of quorvanectl.exe serve, on a loopback port that nothing listens on, asked
# from Linux with curl. The access code reaches curl in a file, never on its command line.
remote_port=
for port in $(shuf -i 20000-60000 -n 50); do
    (echo >"/dev/tcp/127.0.0.1/$port") 2>/dev/null || { remote_port=$port && break; }
done
[ -n "$remote_port" ] || fail "no free loopback port for the remote server"
remote=http://127.0.0.1:$remote_port
printf 'k7m3p9qa\n' >"$work/remote-code"
printf 'Authorization: Bearer k7m3p9qa\n' >"$work/bearer"
timeout -k 10 120 wine "$ctl" serve --listen "127.0.0.1:$remote_port" \
    --code-file "$(windows_path "$work/remote-code")" >"$work/remote-serve.txt" 2>&1 &
serve_pid=$!
# asked PATH CURL-OPTIONS...: the HTTP status of the answer, whose body is in $work/answer.json.
asked() {
    local path=$1
    shift
    curl -s -m 30 -o "$work/answer.json" -w '%{http_code}' "$@" "$remote$path" || true
}
# answer_is STATUS JQ-TEST WHAT: the last answer had STATUS and a body that passes JQ-TEST.
answer_is() {
    [ "$answer_status" = "$1" ] && jq -e "$2" "$work/answer.json" >/dev/null 2>&1 ||
        fail "$3 answered $answer_status: $(cat "$work/answer.json" 2>/dev/null)"
}
for _ in $(seq 300); do
    [ "$(asked /remote.css)" = 200 ] && break
    kill -0 "$serve_pid" 2>/dev/null || fail "quorvanectl.exe serve --listen ended: $(cat "$work/remote-serve.txt")"
    sleep 0.1
done
[ "$(asked /remote.css)" = 200 ] ||
    fail "quorvanectl.exe serve --listen did not serve $remote: $(cat "$work/remote-serve.txt")"
answer_status=$(asked /api/v1/status -H @"$work/bearer")
answer_is 200 '.line | length > 0' "GET /api/v1/status with the code"
answer_status=$(asked /api/v1/key -H @"$work/bearer" -H 'Content-Type: application/json' \
    -d '{"projector":1,"key":"enter"}')
answer_is 200 '.status == 0 and (.results | length == 1) and .results[0].projector == 1
               and .results[0].key == "enter" and .results[0].result == "done"' \
    "POST /api/v1/key, Enter on projector 1,"
# Last: a request without the code may slow down the next one from this address.
answer_status=$(asked /api/v1/status)
answer_is 401 '.error | length > 0' "GET /api/v1/status without the code"
! grep -q k7m3p9qa "$work/remote-serve.txt" || fail "quorvanectl.exe serve wrote the access code out"
kill "$serve_pid" 2>/dev/null || true
wait "$serve_pid" 2>/dev/null || true
wine_settle
part_done "remote server of quorvanectl.exe serve"

# Ctrl-C in quorvanectl.exe's console (a pseudo-terminal, which Wine's console reads) stops its
# scan of the network line in order, once the address in hand is done with: it closes saying so
# and ends with status 1. The shell that script(1) starts hands the terminal over to Wine by exec:
# a shell that waited instead (dash, when SHELL is unset) would itself be ended by the Ctrl-C's
# SIGINT, and script(1) would report that status, 130.
mkfifo "$work/keys"
timeout -k 10 120 script -qefc "exec wine '$ctl' --port $address scan" /dev/null \
    <"$work/keys" >"$work/ctrl-c.txt" &
scan_pid=$!
exec {keys}>"$work/keys"
for _ in $(seq 300); do
    grep -q 'address 2:' "$work/ctrl-c.txt" && break
    sleep 0.1
done
printf '\003' >&"$keys"
scan_status=0
wait "$scan_pid" || scan_status=$?
exec {keys}>&-
grep -q 'scan cancelled after [0-9]* of 16 addresses: asked to end (Ctrl-C)' "$work/ctrl-c.txt" &&
    [ "$scan_status" -eq 1 ] ||
    fail "Ctrl-C ended quorvanectl.exe scan with status $scan_status: $(cat "$work/ctrl-c.txt")"
wine_settle
part_done "Ctrl-C on quorvanectl.exe"

# serve_task FOLDER PATH: the task "Quorvane serve" is registered from its definition in PATH,
# which starts FOLDER's quorvanectl.exe serve at the installing account's log-on. (Wine keeps
# less of a definition than it is given: its own copy of the task tells only that it is there.)
serve_task() {
    local definition element
    [ -e "$task" ] || fail "the installer did not make the task \"Quorvane serve\""
    definition=$(iconv -f UTF-16 -t UTF-8 "$2" | tr -d '\r') ||
        fail "the task's definition ${2#"$WINEPREFIX/"} is not UTF-16"
    for element in "<Command>$1\\quorvanectl.exe</Command>" '<Arguments>serve</Arguments>' \
        '<LogonTrigger>' '<UserId>[^<]+</UserId>' '<LogonType>InteractiveToken</LogonType>' \
        '<RunLevel>LeastPrivilege</RunLevel>' '<ExecutionTimeLimit>PT0S</ExecutionTimeLimit>'; do
        grep -Eq "^ *${element//\\/\\\\}\$" <<<"$definition" ||
            fail "the task's definition lacks $element: $definition"
    done
}

# Installing again runs the uninstaller of the installation before it; /SERVE asks for the task.
wine_for 180 "$installer" /S /SERVE || fail "the installer failed the second time"
wine_settle
[ "$(settings)" = "$kept" ] || fail "installing again changed the settings: $(settings)"
serve_task 'C:\Program Files\Quorvane' "$installed/quorvane-serve.xml"
# The next installation keeps the task, for its own folder.
other="$WINEPREFIX/drive_c/Quorvane"
wine_for 180 "$installer" /S '/D=C:\Quorvane' || fail "the installer failed into C:\\Quorvane"
wine_settle
[ -e "$other/quorvane.exe" ] || fail "the installer did not install into C:\\Quorvane"
serve_task 'C:\Quorvane' "$other/quorvane-serve.xml"
[ ! -e "$installed" ] || fail "installing elsewhere left behind: $(ls "$installed")"
[ "$(settings)" = "$kept" ] || fail "installing elsewhere changed the settings: $(settings)"
entry=$(wine_for 60 reg query "$uninstall_key" | tr -d '\r') || fail "no uninstall entry"
for value in 'NoModify +REG_DWORD +0x1' 'NoRepair +REG_DWORD +0x1' 'EstimatedSize +REG_DWORD' \
    'InstallLocation +REG_SZ +C:\\Quorvane$' \
    'QuietUninstallString +REG_SZ +"C:\\Quorvane\\Uninstall.exe" /S$'; do
    grep -Eq "^ +$value" <<<"$entry" || fail "the uninstall entry lacks $value: $entry"
done
part_done "install again, elsewhere"

# A running program keeps its files: a silent install over it ends with exit status 2 and
# leaves the installation as it was.
wine 'C:\Quorvane\quorvane.exe' >/dev/null 2>&1 &
running=$!
wine_session_pids+=($running)
for _ in $(seq 100); do
    grep -q 'Quorvane.quorvane\.exe' "/proc/$running/cmdline" 2>/dev/null && break
    sleep 0.1
done
# Until Wine has mapped its image: the program then runs from the installation.
for _ in $(seq 100); do
    grep -qi 'Quorvane/quorvane\.exe' "/proc/$running/maps" 2>/dev/null && break
    sleep 0.1
done
grep -qi 'Quorvane/quorvane\.exe' "/proc/$running/maps" ||
    fail "quorvane.exe did not start from C:\\Quorvane"
before=$(md5sum "$other/quorvane.exe")
held_status=0
wine_for 180 "$installer" /S '/D=C:\Quorvane' || held_status=$?
kill "$running"
wait "$running" || true
wine_settle
[ "$held_status" -eq 2 ] ||
    fail "installing over a running quorvane.exe ended with status $held_status, not 2"
[ "$(md5sum "$other/quorvane.exe")" = "$before" ] && [ -e "$other/Uninstall.exe" ] ||
    fail "installing over a running quorvane.exe changed the installation"
part_done "install over a running program"

# Over the network: projector 2 through the TCP port of the other simulator.
block_set "$work/set31-tcp" 1 2
reg_add "$key" /v ComPort /t REG_DWORD /d 2
reg_add "$key" /v PortDevice2 /d "$address"
reg_add "$key" /v FirstProjector /t REG_DWORD /d 2
reg_add "$key" /v BlockDirVersion3 /d "$(windows_path "$work/set31-tcp")"
wine_settle
fast_setup 'C:\Quorvane\quorvane.exe'
in_simulator "$work/set31-tcp" network
part_done "end to end, tcp:// (/V3: ${run_time} s)"

kept=$(settings) || fail "reg query $key failed after the run"
wine_for 180 'C:\Quorvane\Uninstall.exe' /S || fail "the uninstaller failed"
wine_settle
[ ! -e "$other" ] || fail "the uninstaller left behind: $(ls "$other")"
[ ! -e "$task" ] || fail "the uninstaller left the task \"Quorvane serve\""
[ "$(settings)" = "$kept" ] || fail "the uninstaller changed the settings: $(settings)"
part_done "uninstall"

printf 'check-windows.sh: passed in %d s\n' $((SECONDS - started))
printf '  %s\n' "${timings[@]}"
