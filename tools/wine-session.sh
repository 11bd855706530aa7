# Sourced by tools/check-windows.sh and bench/wine_figures.sh: a Wine session of their own for
# running the Windows build on this machine, ended and removed when the script exits.
#   - a fresh 64-bit Wine prefix in a new temporary directory ($work/prefix), without Mono and
#     Gecko (a fresh prefix would offer to download them, in a dialog that nobody sees);
#   - an X server (Xvfb) on a free display, on which Wine shows the programs' windows: Qt's own
#     Windows window system runs there. (Wine passes no QT_ variable from Linux to a Windows
#     program, so QT_QPA_PLATFORM does not reach it; "-platform offscreen" on the command line
#     would.) Wine's prefix lacks the faces that Windows has and Qt asks for: Tahoma, the
#     dialogs' face there, is DejaVu Sans, and Courier New, the fixed-pitch face, DejaVu Sans Mono;
#   - wine_for SECONDS PROGRAM ARGS...: a bounded run, so that a Wine that hangs fails instead of
#     holding everything up;
#   - wine_settle: waits until the prefix's processes have ended, so that the next start reads the
#     registry anew (Wine reads its serial port mapping when it starts);
#   - windows_path PATH: the Windows name of a Linux path (drive Z:);
#   - mingw_runtime_dirs: the folders of the compiler's runtime DLLs;
#   - build_tree_winepath: the WINEPATH on which a program of the build tree (build-windows/)
#     finds Qt's DLLs and the compiler's.
# The caller sets `fail` (a function that reports and exits) before sourcing this; the text that
# it sets in wine_session_failure is repeated when the session ends.

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvane-wine.XXXXXX")
export WINEPREFIX=$work/prefix WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
wine_session_pids=()

wine_session_end() {
    local pid
    for pid in "${wine_session_pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    timeout 20 wineserver -k >/dev/null 2>&1 || true
    rm -rf "$work"
    # A Wine server that ends with objects left prints them all: the reason of a failure comes
    # again after them.
    [ -z "${wine_session_failure:-}" ] || echo "$wine_session_failure" >&2
}
trap wine_session_end EXIT

wine_for() {
    local seconds=$1
    shift
    timeout -k 10 "$seconds" wine "$@"
}

wine_settle() {
    timeout 60 wineserver -w || fail "Wine did not come to rest within 60 s"
}

windows_path() {
    printf 'Z:%s' "${1//\//\\}"
}

mingw_runtime_dirs() {
    dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)"
    realpath /usr/x86_64-w64-mingw32/lib
}

build_tree_winepath() {
    local path dir
    path=$(windows_path "$PWD/build-windows/qt6-mingw/bin")
    for dir in $(mingw_runtime_dirs); do
        path+=";$(windows_path "$dir")"
    done
    printf '%s' "$path"
}

# Xvfb on the first free display from :10 on, away from the low numbers that desktops and other
# sessions take: it writes the display's number when it is ready, and ends at once when another
# server holds that display.
for display in $(seq 10 99); do
    [ -e "/tmp/.X$display-lock" ] && continue
    Xvfb ":$display" -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" \
        2>"$work/xvfb.log" &
    xvfb_pid=$!
    for _ in $(seq 100); do
        [ -s "$work/display" ] || ! kill -0 "$xvfb_pid" 2>/dev/null && break
        sleep 0.1
    done
    [ -s "$work/display" ] && break
done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
wine_session_pids+=($xvfb_pid)
export DISPLAY=:$(head -n 1 "$work/display")

wine_for 180 wineboot --init >/dev/null 2>&1 || fail "wineboot could not make the Wine prefix"
for face in 'Tahoma=DejaVu Sans' 'Courier New=DejaVu Sans Mono'; do
    wine_for 60 reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "${face%%=*}" \
        /d "${face#*=}" /f >/dev/null || fail "the font replacement $face could not be set"
done
# No window manager runs on that display: Wine would wait 2 s for one at every window that is
# shown or hidden, unless it leaves the windows unmanaged.
wine_for 60 reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null ||
    fail "the windows could not be made unmanaged"

wine_settle
